/*
 * Computes the statistics reported for the straight line and for the model a + b x + c (e^((d/c)
 * x) - 1). They cover spread, R², standard errors with 95 % intervals, correlations, the
 * quantities derived from the exponential term, and a comparison of line and model by AIC, BIC and
 * an F test. Both fits go one way: collect the points taking part, fill a TFitQuality from the
 * residual sum, and let EstimateErrors form s^2 (J^T J)^-1 from the Jacobian for ApplyErrors and
 * DeriveQuantities to read. Most figures are TNumbers holding a finite value or the reason for
 * none, and a reason is passed on to each figure that depends on it.
 */
#include "FitStatistics.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <utility>

#include <Eigen/Dense>
#include <boost/math/distributions/fisher_f.hpp>
#include <boost/math/distributions/students_t.hpp>

#include "FitEngine.h"
#include "FloatTraps.h"
#include "NumberText.h"

TNumber TNumber::Of(double value)
{
    // Of never holds a value that is not finite: an infinity or NaN becomes Missing with a generic
    // reason.
    if (!std::isfinite(value)) return Missing("the value is not finite");
    TNumber figure;
    figure.Value = value;
    return figure;
}

TNumber TNumber::Missing(std::string why)
{
    TNumber figure;
    figure.Why = std::move(why);
    return figure;
}

namespace {

using Eigen::MatrixXd;
using Eigen::VectorXd;
using Extended = long double;

// The Jacobian's columns are scaled to unit length, so that the units of the
// parameters do not matter. When its smallest singular value is below sqrt(eps)
// times the largest, J^T J's condition number passes 1/eps: J^T J is singular to
// double precision, and the errors from its inverse would be the huge numbers
// of a combination of parameters the data do not fix.
const double SingularRatio = std::sqrt(std::numeric_limits<double>::epsilon());

const char* const ModelNames[4] = {"a", "b", "c", "d"};
// ParamA to ParamD index the four-entry arrays and gradients in the order a, b, c, d.
enum { ParamA, ParamB, ParamC, ParamD };

std::string Number(double value)
{
    // Six significant digits, for figures quoted in verdicts.
    return RealToGeneralText(value, 6);
}

// The point numbers and the user's-sign values of the points taking part.
struct TFitPoints {
    std::vector<double> X;
    std::vector<double> V;
};

template <class TTakesPart>
TFitPoints PointsOf(const TMeasurementSeries& series, double patternSign, TTakesPart takesPart)
{
    TFitPoints points;
    // Points are numbered 1 to n, the way series.y is indexed, and the number j is the x value; a
    // point left out leaves a gap in X rather than renumbering the rest.
    for (int j = 1; j <= series.n; ++j) {
        if (!takesPart(series.y[j])) continue;
        points.X.push_back(j);
        // V holds patternSign times y, so with sign -1 a y of 3 is stored as -3.
        points.V.push_back(patternSign * series.y[j]);
    }
    return points;
}

std::vector<TParameterStatistics> ParametersOf(const std::vector<std::string>& names,
                                               const std::vector<double>& values,
                                               const std::vector<bool>& free)
{
    // names, values and free must have the same length; Se, the intervals and the correlations are
    // left for ApplyErrors.
    std::vector<TParameterStatistics> parameters(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        parameters[i].Name = names[i];
        parameters[i].Value = values[i];
        parameters[i].Free = free[i];
    }
    return parameters;
}

int FreeCountOf(const std::vector<bool>& free)
{
    int count = 0;
    for (bool isFree : free) count += isFree ? 1 : 0;
    return count;
}

std::string NoDofReason(const TFitQuality& quality)
{
    // Example: 4 points for 4 free parameters reads "no degrees of freedom: 4 points for 4 free
    // parameters".
    return "no degrees of freedom: " + IntegerToText(quality.Points) + " points for " +
           IntegerToText(quality.FreeCount) + " free parameters";
}

TNumber SigmaOf(const TFitQuality& quality)
{
    if (!quality.Rss.Defined()) return TNumber::Missing(quality.Rss.Why);
    if (quality.Dof <= 0) return TNumber::Missing(NoDofReason(quality));
    // s = sqrt(Rss / Dof); for example, Rss 8 with Dof 2 gives s = 2.
    return TNumber::Of(std::sqrt(*quality.Rss.Value / quality.Dof));
}

TNumber RSquaredOf(const TFitPoints& points, const TNumber& rss)
{
    if (!rss.Defined()) return TNumber::Missing(rss.Why);
    double mean = 0;
    for (double v : points.V) mean += v;
    // The guard keeps an empty list from dividing by zero; total is then 0, and R² is Missing.
    mean /= points.V.empty() ? 1 : points.V.size();
    double total = 0;
    for (double v : points.V) total += (v - mean) * (v - mean);
    // !(total > 0) also catches a NaN total.
    if (!(total > 0)) return TNumber::Missing("the values taking part do not vary");
    return TNumber::Of(1 - *rss.Value / total);
}

// The engine's spread formula, evaluated as the engine evaluates it.
TNumber ModelSpreadOf(const TFitQuality& quality)
{
    if (!quality.Rss.Defined()) return TNumber::Missing(quality.Rss.Why);
    // The spread subtracts all four model parameters even when some are held fixed, unlike Dof.
    if (quality.Points <= 4) return TNumber::Missing("3s(n-4) needs more than four points");
    // The quotient is rounded to double before the long-double root, in the engine's order of
    // rounding; Rss 18 over 6 points gives q = 9 and a spread of 9.
    const double q = static_cast<double>(Extended(*quality.Rss.Value) / (quality.Points - 4));
    const Extended root = std::sqrt(Extended(q));
    return TNumber::Of(static_cast<double>(3 * root));
}

// --- Errors from the linearised covariance s^2 (J^T J)^-1 -------------------

// What the covariance gives each parameter: the inverse of J^T J over those
// with an error, or for each parameter without one the reason.
struct TErrors {
    std::vector<std::string> WhyNone;  // per parameter; empty when it has an error
    std::vector<int> Estimated;        // the parameters of the rows of Inverse
    MatrixXd Inverse;                  // (J^T J)^-1 over Estimated
    double Variance = 0;               // s^2 = Rss / Dof
    TNumber T975;                      // t(0.975, Dof)

    // A parameter has an error exactly when its reason is empty.
    bool HasError(int parameter) const { return WhyNone[parameter].empty(); }
    // A linear search is enough for two or four parameters; -1 means the parameter has no row in
    // Inverse.
    int RowOf(int parameter) const
    {
        for (size_t r = 0; r < Estimated.size(); ++r)
            if (Estimated[r] == parameter) return static_cast<int>(r);
        return -1;
    }
};

TNumber StudentT975(int dof)
{
    try {
        // The upper 0.025 tail, taken through complement, is the two-sided 95 % quantile. A dof
        // that Boost cannot take makes it throw, and the throw becomes a reason.
        const boost::math::students_t_distribution<double> t(dof);
        return TNumber::Of(boost::math::quantile(boost::math::complement(t, 0.025)));
    } catch (const std::exception&) {
        return TNumber::Missing("the t quantile cannot be evaluated for " + IntegerToText(dof) +
                                " degrees of freedom");
    }
}

// (J^T J)^-1 through the singular values of J with unit columns; the reason
// when J^T J is singular or numerically so.
std::string InvertNormalMatrix(const MatrixXd& jacobian, const std::vector<std::string>& names,
                               MatrixXd& inverse)
{
    // An infinite or NaN entry in J comes from the exponential overflowing in the gradient.
    if (!jacobian.allFinite()) return "the exponential overflows at this point";
    const VectorXd lengths = jacobian.colwise().norm().transpose();
    for (Eigen::Index i = 0; i < lengths.size(); ++i) {
        // A zero column means the model does not move with that parameter; it must be refused
        // here, before its length is inverted. A NaN length fails the test as well.
        if (!(lengths(i) > 0))
            return "J^T J is singular: the model does not change with " + names[i] + " at this point";
    }
    // Divides each column by its length, so every column of unit has norm 1.
    const MatrixXd unit = jacobian * lengths.cwiseInverse().asDiagonal();
    // Thin V is enough: only V and the singular values enter (J^T J)^-1 = V S^-2 V^T.
    const Eigen::JacobiSVD<MatrixXd> svd(unit, Eigen::ComputeThinV);
    const VectorXd& singular = svd.singularValues();
    // Eigen orders the singular values from largest to smallest, so this is the smallest over the
    // largest.
    const double ratio = singular(singular.size() - 1) / singular(0);
    // Fewer singular values than columns means fewer points than parameters; a ratio that is not
    // positive means an exact zero or a NaN.
    if (singular.size() < jacobian.cols() || !(ratio > 0))
        return "J^T J is singular at this point: the free parameters' effects are linearly dependent";
    // Example: a ratio of 1e-9 is below sqrt(eps), about 1.5e-8, and is reported as condition
    // number 1e18.
    if (ratio < SingularRatio)
        return "J^T J is singular to double precision at this point (condition number " +
               RealToGeneralText(1 / (ratio * ratio), 3) + " with unit columns, above 1/eps)";
    const MatrixXd& V = svd.matrixV();
    const VectorXd scale = lengths.cwiseInverse();
    // Undoes the scaling: with J = U S V^T D, where D holds the column lengths, (J^T J)^-1 = D^-1
    // V S^-2 V^T D^-1.
    const MatrixXd product =
        scale.asDiagonal() * (V * singular.cwiseAbs2().cwiseInverse().asDiagonal() * V.transpose()) *
        scale.asDiagonal();
    inverse = (product + product.transpose()) / 2;  // symmetric to the last bit
    return "";
}

// jacobian holds one column per parameter; whyNone is preset for the free
// parameters that are left out of the covariance.
TErrors EstimateErrors(const MatrixXd& jacobian, const std::vector<TParameterStatistics>& parameters,
                       std::vector<std::string> whyNone, const TFitQuality& quality)
{
    TErrors errors;
    for (size_t i = 0; i < parameters.size(); ++i) {
        // Fixed parameters always read "held fixed", whatever reason was preset for them.
        if (!parameters[i].Free) whyNone[i] = "held fixed";
    }
    std::string whyNoCovariance;
    // A missing residual sum or no degrees of freedom rules out every error, so the covariance is
    // never formed.
    if (!quality.Rss.Defined())
        whyNoCovariance = quality.Rss.Why;
    else if (quality.Dof <= 0)
        whyNoCovariance = NoDofReason(quality);

    std::vector<std::string> names;
    for (size_t i = 0; i < parameters.size(); ++i) {
        // Estimated lists, in order, the parameters still without a reason; that order sets the
        // rows of Inverse.
        if (whyNone[i].empty()) errors.Estimated.push_back(static_cast<int>(i));
    }
    if (whyNoCovariance.empty() && !errors.Estimated.empty()) {
        // Only the estimated columns are copied, so fixed or absent parameters cannot make J^T J
        // singular.
        MatrixXd columns(jacobian.rows(), errors.Estimated.size());
        for (size_t r = 0; r < errors.Estimated.size(); ++r) {
            columns.col(r) = jacobian.col(errors.Estimated[r]);
            names.push_back(parameters[errors.Estimated[r]].Name);
        }
        whyNoCovariance = InvertNormalMatrix(columns, names, errors.Inverse);
    }
    // On any failure every estimated parameter takes the same reason, and Estimated is emptied so
    // no row of Inverse is ever read.
    if (!whyNoCovariance.empty()) {
        for (int i : errors.Estimated) whyNone[i] = whyNoCovariance;
        errors.Estimated.clear();
    } else if (!errors.Estimated.empty()) {
        // Variance and the t quantile are set only with a usable covariance, so Dof is positive
        // here.
        errors.Variance = *quality.Rss.Value / quality.Dof;
        errors.T975 = StudentT975(quality.Dof);
    }
    errors.WhyNone = std::move(whyNone);
    return errors;
}

// Withdraws the errors of parameters found unidentified after the covariance
// was formed; the others keep their full (marginal) errors.
void WithdrawErrors(TErrors& errors, const std::vector<int>& withdrawn, const std::string& why)
{
    for (int i : withdrawn) {
        // The withdrawn parameters keep their rows in Inverse and their places in Estimated, so
        // the other errors still come from the full inverse; only HasError changes.
        if (errors.HasError(i)) errors.WhyNone[i] = why;
    }
}

// The standard error of the linear combination `gradient` of the parameters (a
// fixed one adds nothing); the reason when a free one that enters it has no error.
TNumber StandardErrorOf(const TErrors& errors, const std::vector<TParameterStatistics>& parameters,
                        const std::vector<double>& gradient)
{
    VectorXd g = VectorXd::Zero(errors.Estimated.size());
    for (size_t i = 0; i < gradient.size(); ++i) {
        // Zero entries and fixed parameters are skipped before any other check, so they need no
        // error.
        if (gradient[i] == 0 || !parameters[i].Free) continue;
        if (!std::isfinite(gradient[i])) return TNumber::Missing("its gradient is not finite");
        if (!errors.HasError(static_cast<int>(i)))
            return TNumber::Missing(parameters[i].Name + " has no error: " + errors.WhyNone[i]);
        // g is laid out by the rows of Inverse, not by parameter index.
        g(errors.RowOf(static_cast<int>(i))) = gradient[i];
    }
    // With nothing estimated, every entry that reached here was zero or fixed, so the error is
    // exactly 0.
    if (errors.Estimated.empty()) return TNumber::Of(0);
    // Se^2 = s^2 g^T (J^T J)^-1 g; it is clamped at 0 since rounding can leave a tiny variance
    // negative.
    const double variance = errors.Variance * g.dot(errors.Inverse * g);
    return TNumber::Of(std::sqrt(std::max(variance, 0.0)));
}

void ApplyErrors(const TErrors& errors, std::vector<TParameterStatistics>& parameters,
                 TCorrelation& correlation)
{
    for (size_t i = 0; i < parameters.size(); ++i) {
        TParameterStatistics& p = parameters[i];
        if (!p.Free) continue;
        if (!errors.HasError(static_cast<int>(i))) {
            p.Se = p.Ci95Low = p.Ci95High = TNumber::Missing(errors.WhyNone[i]);
            continue;
        }
        // A unit gradient picks the parameter's own diagonal entry: Se = s sqrt(Inverse(r, r)).
        std::vector<double> unit(parameters.size(), 0.0);
        unit[i] = 1;
        p.Se = StandardErrorOf(errors, parameters, unit);
        if (!p.Se.Defined() || !errors.T975.Defined()) {
            // The interval carries Se's reason first, and t's reason only when Se is defined.
            p.Ci95Low = p.Ci95High = TNumber::Missing(p.Se.Defined() ? errors.T975.Why : p.Se.Why);
        } else {
            // Example: value 2, Se 0.5 and t 2.0 give an interval from 1 to 3.
            p.Ci95Low = TNumber::Of(p.Value - *errors.T975.Value * *p.Se.Value);
            p.Ci95High = TNumber::Of(p.Value + *errors.T975.Value * *p.Se.Value);
        }
    }

    // From (J^T J)^-1 itself: the correlations do not depend on s^2, so a zero
    // residual sum leaves them defined.
    std::vector<int> rows;
    // Withdrawn parameters are left out of the correlation matrix, though their rows stay in
    // Inverse.
    for (size_t r = 0; r < errors.Estimated.size(); ++r) {
        if (errors.HasError(errors.Estimated[r])) rows.push_back(static_cast<int>(r));
    }
    if (rows.empty()) {
        correlation.Why = "no free parameter has an error";
        return;
    }
    for (int r : rows) correlation.Names.push_back(parameters[errors.Estimated[r]].Name);
    for (int r : rows) {
        std::vector<double> row;
        for (int c : rows)
            row.push_back(errors.Inverse(r, c) / std::sqrt(errors.Inverse(r, r) * errors.Inverse(c, c)));
        correlation.Matrix.push_back(row);
    }
}

// --- The line ------------------------------------------------------------

MatrixXd LineJacobian(const TFitPoints& points)
{
    // For A + B x the derivatives are 1 and x at every point.
    MatrixXd jacobian(points.X.size(), 2);
    for (size_t r = 0; r < points.X.size(); ++r) {
        jacobian(r, 0) = 1;
        jacobian(r, 1) = points.X[r];
    }
    return jacobian;
}

// --- The model -----------------------------------------------------------

// The point in the user's sign, u = (a, b, c, d), and whether the exponential
// term is there (c positive in the fitted sign).
struct TModelPoint {
    double u[4];
    bool exponential;
    // The exponent's coefficient d/c, which is used only when the exponential term is present.
    double Rate() const { return u[ParamD] / u[ParamC]; }
};

MatrixXd ModelJacobian(const TFitPoints& points, const TModelPoint& point)
{
    MatrixXd jacobian(points.X.size(), 4);
    for (size_t r = 0; r < points.X.size(); ++r) {
        const TModelValue value = ExpModelAt(points.X[r], point.u[ParamA], point.u[ParamB],
                                             point.u[ParamC], point.u[ParamD], point.exponential);
        for (int i = 0; i < 4; ++i) jacobian(r, i) = value.Gradient[i];
    }
    return jacobian;
}

TDerivedFigure Derived(double value, const TErrors& errors,
                       const std::vector<TParameterStatistics>& parameters,
                       const std::vector<double>& gradient)
{
    TDerivedFigure figure;
    figure.Value = TNumber::Of(value);
    // A value that is not finite gets no error either, and both carry the value's reason.
    figure.Se = figure.Value.Defined() ? StandardErrorOf(errors, parameters, gradient)
                                       : TNumber::Missing(figure.Value.Why);
    return figure;
}

TDerivedFigure Undefined(const std::string& why)
{
    return {TNumber::Missing(why), TNumber::Missing(why)};
}

TDerivedStatistics DeriveQuantities(const TModelPoint& point, const TErrors& errors,
                                    const std::vector<TParameterStatistics>& parameters,
                                    const std::string& whyNoExponential)
{
    TDerivedStatistics derived;
    // Without the exponential term each derived figure is undefined with one reason.
    if (!point.exponential) {
        derived.Rate = derived.TimeConstant = derived.InitialSlope = derived.AsymptoteIntercept =
            derived.AsymptoteSlope = Undefined(whyNoExponential);
        return derived;
    }
    const double a = point.u[ParamA], b = point.u[ParamB], c = point.u[ParamC], d = point.u[ParamD];
    const double rate = point.Rate();
    // d(d/c)/dc = -d/c^2 and d(d/c)/dd = 1/c.
    derived.Rate = Derived(rate, errors, parameters, {0, 0, -d / (c * c), 1 / c});
    // The slope at x = 0: the derivative of a + b x + c (e^(r x) - 1) there is b + c r, which is b
    // + d.
    derived.InitialSlope = Derived(b + d, errors, parameters, {0, 1, 0, 1});
    // Only a negative rate makes the exponential die away, leaving the line (a - c) + b x as x
    // grows.
    if (rate < 0) {
        // -c/d = -1/rate; for example c 2 and d -0.5 give rate -0.25 and time constant 4.
        derived.TimeConstant = Derived(-c / d, errors, parameters, {0, 0, -1 / d, c / (d * d)});
        derived.AsymptoteIntercept = Derived(a - c, errors, parameters, {1, 0, -1, 0});
        derived.AsymptoteSlope = Derived(b, errors, parameters, {0, 1, 0, 0});
    } else {
        const std::string why = "the rate d/c is not negative: the curve approaches no line";
        derived.TimeConstant = derived.AsymptoteIntercept = derived.AsymptoteSlope = Undefined(why);
    }
    return derived;
}

// --- The comparison --------------------------------------------------------

// m ln(Rss/m) + k * penalty.
TNumber InformationCriterion(const TFitQuality& quality, double penaltyPerParameter)
{
    // Reasons are checked in order: residual sum, points, then the logarithm.
    if (!quality.Rss.Defined()) return TNumber::Missing(quality.Rss.Why);
    if (quality.Points <= 0) return TNumber::Missing("no points take part");
    // A zero sum has no logarithm, so a perfect fit has no criterion.
    if (!(*quality.Rss.Value > 0)) return TNumber::Missing("the residual sum is zero: ln(0)");
    const double m = quality.Points;
    // Example: 10 points, Rss 10 and 2 free parameters with penalty 2 give 10 ln 1 + 4 = 4.
    return TNumber::Of(m * std::log(*quality.Rss.Value / m) + quality.FreeCount * penaltyPerParameter);
}

std::string WhyNoFTest(const TFitQuality& line, const TFitQuality& model, const bool fixed[4])
{
    // The test needs the line nested in the model: with a and b free, d = 0 turns the model into
    // the line.
    if (fixed[ParamA] || fixed[ParamB])
        return "a or b is held fixed, so the line is not the model with d = 0";
    if (fixed[ParamC] && fixed[ParamD]) return "c and d are both held fixed: the model adds nothing to the line";
    if (!line.Rss.Defined()) return "no residual sum for the line: " + line.Rss.Why;
    if (!model.Rss.Defined()) return "no residual sum for the model: " + model.Rss.Why;
    // The two residual sums are comparable only over the same points.
    if (line.Points != model.Points)
        return "the line and the model do not use the same points (a value of exactly -1e98 takes "
               "part in the model only)";
    if (model.Dof <= 0) return "the model has " + NoDofReason(model);
    // A model worse than the line it contains would give a negative F.
    if (*model.Rss.Value > *line.Rss.Value) return "the model's residual sum exceeds the line's";
    if (!(*model.Rss.Value > 0)) return "the model's residual sum is zero: F is unbounded";
    return "";
}

void FTest(const TFitQuality& line, const TFitQuality& model, TComparison& comparison)
{
    const double q = comparison.NumeratorDof, dof = comparison.DenominatorDof;
    // F = ((Rss_line - Rss_model) / q) / (Rss_model / dof); sums 20 and 10 with q 2 and dof 6 give
    // 5 / (10/6) = 3.
    const double F = ((*line.Rss.Value - *model.Rss.Value) / q) / (*model.Rss.Value / dof);
    comparison.F = TNumber::Of(F);
    try {
        const boost::math::fisher_f_distribution<double> distribution(q, dof);
        // P is the upper tail of F(q, dof) beyond the observed F.
        comparison.P = TNumber::Of(boost::math::cdf(boost::math::complement(distribution, F)));
    } catch (const std::exception&) {
        comparison.P = TNumber::Missing("the F distribution cannot be evaluated here");
    }
}

// "model", "line" or "neither": which of the two has the lower criterion.
std::string Favoured(const TNumber& line, const TNumber& model)
{
    // Both values must be defined, which each caller checks first; equal values give "neither".
    if (*model.Value < *line.Value) return "model";
    if (*line.Value < *model.Value) return "line";
    return "neither";
}

std::string Named(const std::string& favoured)
{
    // Gives "the model", "the line", or plain "neither".
    return favoured == "neither" ? favoured : "the " + favoured;
}

// "AIC and BIC favour the model", "AIC favours the model and BIC the line", or
// nothing when either is undefined.
std::string CriteriaClause(const TComparison& c)
{
    if (!c.LineAic.Defined() || !c.ModelAic.Defined() || !c.LineBic.Defined() || !c.ModelBic.Defined())
        return "";
    const std::string byAic = Favoured(c.LineAic, c.ModelAic), byBic = Favoured(c.LineBic, c.ModelBic);
    if (byAic == byBic) return "AIC and BIC favour " + Named(byAic);
    return "AIC favours " + Named(byAic) + " and BIC " + Named(byBic);
}

std::string Verdict(const TComparison& c)
{
    const std::string criteria = CriteriaClause(c);
    if (c.F.Defined() && c.P.Defined()) {
        // The significance level is fixed at 0.05.
        const bool significant = *c.P.Value < 0.05;
        std::string verdict =
            significant ? "The model is better supported than the line: its improvement is significant at 5 %"
                        : "The line is better supported than the model: the model's improvement is not "
                          "significant at 5 %";
        verdict += " (F = " + Number(*c.F.Value) + ", p = " + RealToGeneralText(*c.P.Value, 3) +
                   "; the test is nominal, as c is not identified on the line)";
        if (!criteria.empty()) verdict += "; " + criteria;
        return verdict + ".";
    }
    // When F itself is missing its reason is quoted; otherwise P's reason is quoted.
    const std::string whyNoTest = c.F.Defined() ? c.P.Why : c.F.Why;
    if (c.LineAic.Defined() && c.ModelAic.Defined()) {
        const std::string byAic = Favoured(c.LineAic, c.ModelAic);
        std::string verdict = byAic == "neither" ? std::string("The line and the model are equally supported by AIC")
                                                 : "The " + byAic + " is better supported by AIC";
        verdict += " (line " + Number(*c.LineAic.Value) + ", model " + Number(*c.ModelAic.Value) + ")";
        return verdict + "; whether the difference is significant at 5 % is not tested: " + whyNoTest + ".";
    }
    // Reached only when an AIC is missing; the line's reason is taken when both are missing.
    const std::string& whyNoAic = c.LineAic.Defined() ? c.ModelAic.Why : c.LineAic.Why;
    return "The line and the model cannot be compared: " + whyNoAic + "; " + whyNoTest + ".";
}

// The model's statistics over `points` at `point`, whose residual sum is `rss`.
TModelStatistics ModelStatisticsOf(const TFitPoints& points, const TModelPoint& point,
                                   const bool fixed[4], int returnCode, const TNumber& rss,
                                   const std::string& whyNoExponential)
{
    TModelStatistics statistics;
    statistics.Code = returnCode;
    // fixed[i] true means held, so free is its negation, in a, b, c, d order.
    const std::vector<bool> free = {!fixed[0], !fixed[1], !fixed[2], !fixed[3]};
    statistics.Parameters = ParametersOf({ModelNames, ModelNames + 4},
                                         {point.u, point.u + 4}, free);

    TFitQuality& quality = statistics.Quality;
    quality.Points = static_cast<int>(points.X.size());
    quality.FreeCount = FreeCountOf(free);
    // Dof counts only free parameters, while the spread always subtracts four.
    quality.Dof = quality.Points - quality.FreeCount;
    quality.Rss = rss;
    quality.Sigma = SigmaOf(quality);
    quality.Spread = ModelSpreadOf(quality);
    quality.R2 = RSquaredOf(points, quality.Rss);

    // Without the exponential term c and d leave the model unchanged: their
    // columns of J are zero, so they stay out of the covariance.
    std::vector<std::string> whyNone(4);
    if (!point.exponential) whyNone[ParamC] = whyNone[ParamD] = whyNoExponential;
    TErrors errors = EstimateErrors(ModelJacobian(points, point), statistics.Parameters, whyNone, quality);
    // At the engine's c limit the data no longer fix c and d (the curve is all
    // but a parabola there); a and b keep their errors, which include that.
    if (returnCode == FitCLimit)
        WithdrawErrors(errors, {ParamC, ParamD},
                       "the engine stopped at its c limit (c above 200 in the fitted sign): c and d "
                       "are not identified at this point");
    ApplyErrors(errors, statistics.Parameters, statistics.Correlation);
    statistics.Derived = DeriveQuantities(point, errors, statistics.Parameters, whyNoExponential);
    // Leaves no floating-point flag set from forming J, the SVD or the quantiles.
    ClearFloatingPointFlags();
    return statistics;
}

}  // namespace

TNumber ModelResidualSum(const TMeasurementSeries& series, double a, double b, double c, double d)
{
    // Starts as Missing, so both a trap thrown by the sum and a result that is not finite leave
    // the overflow reason.
    TNumber sum = TNumber::Missing("the residual sum overflows at this point");
    try {
        const double value = ExpModelResidualSum(series, a, b, c, d);
        if (std::isfinite(value)) sum = TNumber::Of(value);
    } catch (const EFloatingPointTrap&) {
    }
    ClearFloatingPointFlags();
    return sum;
}

TModelValue ExpModelAt(double x, double a, double b, double c, double d, bool exponential)
{
    TModelValue value;
    // The a and b terms and their gradients are the same in both forms.
    value.F = a + b * x;
    value.Gradient[ParamA] = 1;
    value.Gradient[ParamB] = x;
    // Without the exponential term only F and the a and b gradients are set here.
    if (!exponential) return value;
    const double rate = d / c;
    const double E = std::exp(rate * x);
    value.F += c * (E - 1);
    // dF/dc = E - 1 - (d/c) x E and dF/dd = x E, from F = a + b x + c (E - 1) with E = e^((d/c)
    // x).
    value.Gradient[ParamC] = E - 1 - rate * x * E;
    value.Gradient[ParamD] = x * E;
    return value;
}

namespace {

// The line's statistics over `points` at A, B, both in the user's sign, with
// the line's own residual sum and spread.
TLineStatistics LineStatisticsOf(const TFitPoints& points, double A, double B, const TLinearResult& line)
{
    TLineStatistics statistics;
    const std::vector<bool> free = {true, true};
    // Both line parameters are always free.
    statistics.Parameters = ParametersOf({"A", "B"}, {A, B}, free);

    TFitQuality& quality = statistics.Quality;
    quality.Points = static_cast<int>(points.X.size());
    quality.FreeCount = FreeCountOf(free);
    quality.Dof = quality.Points - quality.FreeCount;
    quality.Rss = TNumber::Of(line.SumSq);
    quality.Sigma = SigmaOf(quality);
    // The spread is the line fit's own, used only when Dof is positive.
    quality.Spread = quality.Dof > 0 ? TNumber::Of(line.ThreeSN2) : TNumber::Missing(NoDofReason(quality));
    quality.R2 = RSquaredOf(points, quality.Rss);

    const TErrors errors =
        EstimateErrors(LineJacobian(points), statistics.Parameters, {"", ""}, quality);
    ApplyErrors(errors, statistics.Parameters, statistics.Correlation);
    ClearFloatingPointFlags();
    return statistics;
}

}  // namespace

TLineStatistics LineStatistics(const TMeasurementSeries& series, double patternSign,
                               const TLinearResult& line)
{
    // IsPresent selects the points for the line, and A and B are multiplied by the same sign as
    // the values.
    return LineStatisticsOf(PointsOf(series, patternSign, IsPresent), patternSign * line.A, patternSign * line.B,
                            line);
}

TLineStatistics LineStatisticsAt(const std::vector<double>& x, const std::vector<double>& v, TLinearResult& line)
{
    using Extended = long double;
    // x and v must have the same length; A, B, SumSq and the spread are written into line before
    // its statistics are formed.
    const std::size_t m = x.size();
    Extended xMean = 0, vMean = 0;
    for (std::size_t i = 0; i < m; ++i) xMean += x[i], vMean += v[i];
    // The comma expression divides both sums by m.
    xMean /= m, vMean /= m;
    // About the means, so that x far from 0 (a clock in seconds) costs no digits.
    Extended sxx = 0, sxv = 0;
    for (std::size_t i = 0; i < m; ++i) {
        sxx += (x[i] - xMean) * (x[i] - xMean);
        sxv += (x[i] - xMean) * (v[i] - vMean);
    }
    // B = Sxv / Sxx and A = mean v - B mean x. For x 1, 2, 3 and v 2, 4, 6 the means are 2 and 4,
    // Sxx is 2 and Sxv is 4, giving B = 2 and A = 0.
    const Extended slope = sxv / sxx;
    line.B = static_cast<double>(slope);
    line.A = static_cast<double>(vMean - slope * xMean);
    Extended sumSq = 0;
    for (std::size_t i = 0; i < m; ++i) {
        // The residuals are also formed about the means, in long double, so SumSq keeps its
        // digits.
        const Extended r = (v[i] - vMean) - slope * (x[i] - xMean);
        sumSq += r * r;
    }
    line.SumSq = static_cast<double>(sumSq);
    // Two points or fewer leave no degree of freedom, so the spread is 0 and HasSpread is false.
    line.HasSpread = m > 2;
    line.ThreeSN2 = line.HasSpread ? static_cast<double>(3 * std::sqrt(sumSq / (Extended(m) - 2))) : 0.0;
    // Here the values are used as given, with no sign applied.
    return LineStatisticsOf({x, v}, line.A, line.B, line);
}

TModelStatistics ModelStatistics(const TMeasurementSeries& series, double patternSign, double a,
                                 double b, double c, double d, const bool fixed[4], int returnCode)
{
    // c > 0 in the fitted sign selects the exponential term; isgreater is false for NaN without
    // raising the invalid flag.
    const TModelPoint point = {{patternSign * a, patternSign * b, patternSign * c, patternSign * d},
                               std::isgreater(c, 0.0)};
    // The residual sum is computed from the parameters as passed, before the sign is applied to
    // them.
    return ModelStatisticsOf(PointsOf(series, patternSign, TakesPartInModel), point, fixed, returnCode,
                             ModelResidualSum(series, a, b, c, d),
                             "the exponential term is absent at this point (c is not positive in the "
                             "fitted sign), so c and d do not change the model");
}

TModelStatistics LeastSquaresStatistics(const std::vector<double>& x, const std::vector<double>& v,
                                        double a, double b, double c, double d, const bool fixed[4],
                                        double rss)
{
    // Here the exponential term is used whenever d/c is finite, whatever the sign of c, and the
    // return code is 0.
    const TModelPoint point = {{a, b, c, d}, c != 0 && std::isfinite(d / c)};
    return ModelStatisticsOf({x, v}, point, fixed, 0, TNumber::Of(rss),
                             "the exponential term is absent at this point (c is 0), so c and d do "
                             "not change the model");
}

TComparison CompareLineAndModel(const TLineStatistics& line, const TModelStatistics& model,
                                const bool fixed[4])
{
    TComparison comparison;
    const TFitQuality& lineQuality = line.Quality;
    const TFitQuality& modelQuality = model.Quality;
    // AIC charges 2 per free parameter and BIC charges the log of the point count.
    comparison.LineAic = InformationCriterion(lineQuality, 2);
    comparison.ModelAic = InformationCriterion(modelQuality, 2);
    comparison.LineBic = InformationCriterion(lineQuality, std::log(double(lineQuality.Points)));
    comparison.ModelBic = InformationCriterion(modelQuality, std::log(double(modelQuality.Points)));
    // q counts the free parameters among c and d: 2, 1 or 0.
    comparison.NumeratorDof = (fixed[ParamC] ? 0 : 1) + (fixed[ParamD] ? 0 : 1);
    comparison.DenominatorDof = modelQuality.Dof;

    const std::string whyNoTest = WhyNoFTest(lineQuality, modelQuality, fixed);
    if (whyNoTest.empty()) {
        FTest(lineQuality, modelQuality, comparison);
    } else {
        // F and P carry the same reason, which Verdict then quotes.
        comparison.F = comparison.P = TNumber::Missing(whyNoTest);
    }
    comparison.Verdict = Verdict(comparison);
    ClearFloatingPointFlags();
    return comparison;
}
