#include "Polish.h"

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include <unsupported/Eigen/LevenbergMarquardt>

#include "FloatTraps.h"
#include "NumberText.h"

namespace {

// exp(709.8) is the largest double; a step on which d/c x passes this is
// rejected before it is evaluated. The engine's residual sum, which the
// statistics use, carries the power exp(d/c)^j one point past the last, so x
// runs to n + 1 here.
constexpr double MaxExponent = 700;

// The solver's relative tolerances on the sum and on the parameters, and its
// budget of residual evaluations; a polish starts close to the answer.
constexpr double SumTolerance = 1e-15;
constexpr double ParameterTolerance = 1e-15;
constexpr int EvaluationLimit = 2000;

// The residuals f(x_j) - y_j in the fitted sign over the free parameters, the
// others held at the engine's values.
class TModelResiduals : public Eigen::DenseFunctor<double> {
public:
    TModelResiduals(const std::vector<double>& x, const std::vector<double>& y, int n, const double start[4],
                    std::vector<int> free, bool exponential)
        : Eigen::DenseFunctor<double>(static_cast<int>(free.size()), static_cast<int>(x.size())),
          x_(x), y_(y), lastPower_(n + 1), free_(std::move(free)), exponential_(exponential)
    {
        for (int i = 0; i < 4; ++i) start_[i] = start[i];
    }

    void Point(const InputType& p, double point[4]) const
    {
        for (int i = 0; i < 4; ++i) point[i] = start_[i];
        for (size_t k = 0; k < free_.size(); ++k) point[free_[k]] = p(k);
    }

    // Whether the model can be evaluated at the point without overflowing and
    // on the side of c where the exponential term is.
    bool Admissible(const double point[4]) const
    {
        if (!exponential_) return true;
        if (!(point[2] > 0)) return false;
        const double rate = point[3] / point[2];
        return std::isfinite(rate) && rate * lastPower_ <= MaxExponent;
    }

    // A point that is not admissible gets residuals far above any real ones, so
    // the solver rejects the step and shortens the next; their norm stays finite.
    int operator()(const InputType& p, ValueType& residuals) const
    {
        double point[4];
        Point(p, point);
        const bool admissible = Admissible(point);
        for (size_t j = 0; j < x_.size(); ++j) {
            residuals(j) = admissible ? Value(point, j).F - y_[j] : Barrier();
            if (!std::isfinite(residuals(j))) {
                residuals.setConstant(Barrier());
                break;
            }
        }
        return 0;
    }

    // The solver asks for the Jacobian at accepted points only; a negative
    // return ends the solve should it overflow all the same.
    int df(const InputType& p, JacobianType& jacobian) const
    {
        double point[4];
        Point(p, point);
        for (size_t j = 0; j < x_.size(); ++j) {
            const TModelValue value = Value(point, j);
            for (size_t k = 0; k < free_.size(); ++k) jacobian(j, k) = value.Gradient[free_[k]];
        }
        return jacobian.allFinite() ? 0 : -1;
    }

    bool StartIsAdmissible() const { return Admissible(start_); }

private:
    TModelValue Value(const double point[4], size_t j) const
    {
        return ExpModelAt(x_[j], point[0], point[1], point[2], point[3], exponential_);
    }

    double Barrier() const
    {
        return std::sqrt(std::numeric_limits<double>::max()) / static_cast<double>(x_.size());
    }

    const std::vector<double>& x_;
    const std::vector<double>& y_;
    double lastPower_;
    double start_[4];
    std::vector<int> free_;
    bool exponential_;
};

struct TOutcome {
    bool Converged;
    std::string Text;
};

TOutcome OutcomeOf(Eigen::LevenbergMarquardtSpace::Status status)
{
    using namespace Eigen::LevenbergMarquardtSpace;
    const std::string sum = "the relative reduction of the sum fell below " + RealToText(SumTolerance);
    const std::string step = "the relative step fell below " + RealToText(ParameterTolerance);
    switch (status) {
    case RelativeReductionTooSmall: return {true, sum};
    case RelativeErrorTooSmall: return {true, step};
    case RelativeErrorAndReductionTooSmall: return {true, sum + " and " + step};
    case CosinusTooSmall: return {true, "the residuals are orthogonal to the Jacobian"};
    case FtolTooSmall: return {true, "the sum cannot be reduced further in double precision"};
    case XtolTooSmall: return {true, "the parameters cannot be improved further in double precision"};
    case GtolTooSmall: return {true, "the gradient vanished in double precision"};
    case TooManyFunctionEvaluation:
        return {false, "the limit of " + IntegerToText(EvaluationLimit) + " evaluations was reached"};
    case UserAsked: return {false, "the Jacobian overflowed"};
    default: return {false, "the solver found its input unusable"};
    }
}

TPolishResult Failed(TPolishResult result, const std::string& why)
{
    result.Succeeded = false;
    result.Why = why;
    ClearFloatingPointFlags();
    return result;
}

}  // namespace

TPolishResult PolishModel(const TMeasurementSeries& series, double patternSign, double a, double b,
                          double c, double d, const bool fixed[4])
{
    TPolishResult result;
    const double start[4] = {a, b, c, d};
    result.RssBefore = ModelResidualSum(series, a, b, c, d);

    std::vector<double> x, y;
    for (int j = 1; j <= series.n; ++j) {
        if (!TakesPartInModel(series.y[j])) continue;
        x.push_back(j);
        y.push_back(series.y[j]);
    }
    // Without the exponential term c and d do not enter the model: only a and b move.
    const bool exponential = std::isgreater(c, 0.0);
    std::vector<int> free;
    for (int i = 0; i < 4; ++i) {
        if (!fixed[i] && (i < 2 || exponential)) free.push_back(i);
    }
    if (free.empty()) return Failed(result, "no parameter is free to move");
    if (x.size() < free.size()) return Failed(result, "fewer points than free parameters");
    TModelResiduals residuals(x, y, series.n, start, free, exponential);
    if (!result.RssBefore.Defined()) return Failed(result, result.RssBefore.Why);
    if (!residuals.StartIsAdmissible())
        return Failed(result, "the exponential at the engine's point is close to overflowing "
                              "(d/c times n + 1 above " + RealToText(MaxExponent) + ")");

    Eigen::VectorXd p(free.size());
    for (size_t k = 0; k < free.size(); ++k) p(k) = start[free[k]];
    Eigen::LevenbergMarquardt<TModelResiduals> solver(residuals);
    solver.setFtol(SumTolerance);
    solver.setXtol(ParameterTolerance);
    solver.setGtol(0);
    solver.setMaxfev(EvaluationLimit);
    const Eigen::LevenbergMarquardtSpace::Status status = solver.minimize(p);
    const TOutcome outcome = OutcomeOf(status);
    result.Iterations = static_cast<int>(solver.njev());
    result.Evaluations = static_cast<int>(solver.nfev());
    result.Converged = outcome.Converged;
    result.Termination = outcome.Text;

    double polished[4];
    residuals.Point(p, polished);
    if (status == Eigen::LevenbergMarquardtSpace::ImproperInputParameters ||
        status == Eigen::LevenbergMarquardtSpace::UserAsked)
        return Failed(result, outcome.Text);
    if (!residuals.Admissible(polished)) return Failed(result, "the solver ended on an overflowing point");

    result.Statistics = ModelStatistics(series, patternSign, polished[0], polished[1], polished[2],
                                        polished[3], fixed, 0);
    const TFigure& rssAfter = result.Statistics.Quality.Rss;
    if (!rssAfter.Defined()) return Failed(result, rssAfter.Why);
    result.Improved = *rssAfter.Value < *result.RssBefore.Value;
    result.Succeeded = true;
    ClearFloatingPointFlags();
    return result;
}
