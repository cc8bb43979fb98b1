#include "LeastSquares.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <optional>

#include <Eigen/Dense>
#include <boost/math/distributions/fisher_f.hpp>
#include <boost/math/tools/minima.hpp>
#include <boost/math/tools/roots.hpp>

#include "FloatTraps.h"
#include "NumberText.h"

namespace {

using Eigen::MatrixXd;
using Eigen::VectorXd;

enum { ParamA, ParamB, ParamC, ParamD };

// phi1(z) = (e^z - 1)/z and phi2(z) = (e^z - 1 - z)/z^2 with their
// derivatives, by their series where the closed forms cancel.
struct TPhi {
    double value, slope;
};

// 1/(n+j)! for n = 0 ... 25: with |z| < 2 the 26th term is below 1e-19.
struct TSeriesCoefficients {
    static constexpr int Terms = 26;
    double c[3][Terms];
    TSeriesCoefficients()
    {
        for (int j = 1; j <= 2; ++j) {
            double factorial = 1;
            for (int i = 2; i <= j; ++i) factorial *= i;
            for (int n = 0; n < Terms; ++n) {
                c[j][n] = 1 / factorial;
                factorial *= n + j + 1;
            }
        }
    }
};
const TSeriesCoefficients Series;

// sum z^n/(n+j)! by Horner's rule.
double SeriesValue(double z, int j)
{
    const double* c = Series.c[j];
    double value = c[TSeriesCoefficients::Terms - 1];
    for (int n = TSeriesCoefficients::Terms - 2; n >= 0; --n) value = value * z + c[n];
    return value;
}

// The value and sum n z^(n-1)/(n+j)!.
TPhi SeriesPhi(double z, int j)
{
    const double* c = Series.c[j];
    double slope = (TSeriesCoefficients::Terms - 1) * c[TSeriesCoefficients::Terms - 1];
    for (int n = TSeriesCoefficients::Terms - 2; n >= 1; --n) slope = slope * z + n * c[n];
    return {SeriesValue(z, j), slope};
}

TPhi Phi1(double z)
{
    if (std::fabs(z) < 2) return SeriesPhi(z, 1);
    const double em1 = std::expm1(z);
    return {em1 / z, ((z - 1) * em1 + z) / (z * z)};
}

TPhi Phi2(double z)
{
    if (std::fabs(z) < 2) return SeriesPhi(z, 2);
    const double em1 = std::expm1(z);
    return {(em1 - z) / (z * z), ((z - 2) * em1 + 2 * z) / (z * z * z)};
}

// Which parameters the rate search adjusts and how, for one problem.
enum class TRateForm {
    Gamma,     // c and d free, b free: a + b'x + gamma x^2 phi2(kx)
    DOnly,     // c and d free, b fixed: a + b x + d x phi1(kx)
    CFixed,    // d free, c fixed: a + b x + c (e^(kx) - 1) with c known
    DFixed,    // c free, d fixed: a + b x + d x phi1(kx) with d known
    RateFixed, // c and d fixed: k = d/c
};

// The problem scaled so that its values are about 1 (by a power of two, which
// is exact), with x measured from x0 where the span allows it.
class TProjection {
public:
    TProjection(const TLeastSquaresProblem& problem, double yScale)
        : fixed_(problem.Fixed), m_(static_cast<int>(problem.X.size()))
    {
        for (int i = 0; i < 4; ++i) value_[i] = problem.Value[i] / yScale;
        // d carries the values' units; k = d/c does not.
        form_ = (!fixed_[ParamC] && !fixed_[ParamD]) ? (fixed_[ParamB] ? TRateForm::DOnly : TRateForm::Gamma)
                : fixed_[ParamC] && fixed_[ParamD]  ? TRateForm::RateFixed
                : fixed_[ParamC]                     ? TRateForm::CFixed
                                                     : TRateForm::DFixed;
        x_.resize(m_);
        y_.resize(m_);
        double sum = 0;
        for (int i = 0; i < m_; ++i) {
            x_(i) = problem.X[i];
            y_(i) = problem.Y[i] / yScale;
            sum += x_(i);
        }
        // With a and b free the span of 1, x and the exponential does not
        // depend on where x starts, so the exponential column is formed about
        // the mean of x, where it is far from the line's columns.
        centred_ = form_ == TRateForm::Gamma && !fixed_[ParamA];
        x0_ = centred_ ? sum / m_ : 0;
        t_ = x_.array() - x0_;
        // Sorted by x for the stepped exponentials; the sums do not depend on the order.
        order_.resize(m_);
        for (int i = 0; i < m_; ++i) order_[i] = i;
        std::stable_sort(order_.begin(), order_.end(), [&](int i, int j) { return x_(i) < x_(j); });
        for (int i : order_) xv_.push_back(x_(i)), yv_.push_back(y_(i)), tv_.push_back(t_(i));
        const std::vector<double>& s = form_ == TRateForm::Gamma && centred_ ? tv_ : xv_;
        sFar_ = std::max(std::fabs(s.front()), std::fabs(s.back()));
        e_.resize(m_), z_.resize(m_), dz_.assign(m_, 0.0), v_.resize(m_), dv_.resize(m_), w_.resize(m_);
        BuildBase();
        // The values less the fixed a and b.
        for (int i = 0; i < m_; ++i) {
            double z = yv_[i];
            if (fixed_[ParamA]) z -= value_[ParamA];
            if (fixed_[ParamB]) z -= value_[ParamB] * xv_[i];
            target_.push_back(z);
        }
        projectedTarget_ = target_;
        Project(projectedTarget_);
        for (double z : projectedTarget_) targetSquares_ += z * z;
    }

    TRateForm Form() const { return form_; }
    double X0() const { return x0_; }

    // The residual sum at rate k and, when asked, its derivative in k. The
    // columns come from exp(k s) stepped along the sorted points (one exp per
    // distinct spacing) and their closed forms; where every |k s| is below 1
    // the closed forms would cancel, and the series take over.
    double Rss(double k, double* slope = nullptr)
    {
        ++evaluations_;
        const std::vector<double>& s = form_ == TRateForm::Gamma && centred_ ? tv_ : xv_;
        const bool series = std::fabs(k) * sFar_ < 1;
        if (!series) Exponentials(k, s);
        const bool hasColumn = form_ == TRateForm::Gamma || form_ == TRateForm::DOnly;
        const double k1 = series ? 0.0 : 1 / k, k2 = k1 * k1, k3 = k2 * k1;
        for (int i = 0; i < m_; ++i) {
            const double si = s[i], E = series ? 0.0 : e_[i];
            double v = 0, dv = 0;
            switch (form_) {
            case TRateForm::Gamma:
                if (series) {
                    const TPhi p = SeriesPhi(k * si, 2);
                    v = si * si * p.value, dv = si * si * si * p.slope;
                } else {
                    v = (E - 1 - k * si) * k2;
                    if (slope) dv = (si * (E - 1) * k - 2 * (E - 1 - k * si)) * k3;
                }
                break;
            case TRateForm::DOnly:
            case TRateForm::DFixed:
                if (series) {
                    const TPhi p = SeriesPhi(k * si, 1);
                    v = si * p.value, dv = si * si * p.slope;
                } else {
                    v = (E - 1) * k1;
                    if (slope) dv = (k * si * E - E + 1) * k2;
                }
                if (form_ == TRateForm::DFixed) {
                    z_[i] = target_[i] - value_[ParamD] * v;
                    dz_[i] = value_[ParamD] * dv;
                }
                break;
            case TRateForm::CFixed:
            case TRateForm::RateFixed:
                z_[i] = target_[i] - value_[ParamC] * (series ? std::expm1(k * si) : E - 1);
                dz_[i] = value_[ParamC] * si * (series ? std::exp(k * si) : E);
                break;
            }
            v_[i] = v, dv_[i] = dv;
        }
        // The part of the values the base leaves: once for all rates where the
        // known part does not depend on k.
        if (hasColumn)
            z_ = projectedTarget_;
        else
            Project(z_);
        double theta = 0;
        if (hasColumn) {
            double scale = 0;
            for (int i = 0; i < m_; ++i) scale = std::max(scale, std::fabs(v_[i]));
            if (scale > 0 && std::isfinite(scale)) {
                double vv = 0;
                for (int i = 0; i < m_; ++i) w_[i] = v_[i] / scale, vv += w_[i] * w_[i];
                Project(w_);
                double ww = 0, wr = 0;
                for (int i = 0; i < m_; ++i) ww += w_[i] * w_[i];
                if (ww < 0.01 * vv) {  // most of the column lay in the base: once more
                    Project(w_);
                    ww = 0;
                    for (int i = 0; i < m_; ++i) ww += w_[i] * w_[i];
                }
                for (int i = 0; i < m_; ++i) wr += w_[i] * z_[i];
                if (ww > 0) {
                    theta = wr / ww;
                    for (int i = 0; i < m_; ++i) z_[i] -= theta * w_[i];
                    theta /= scale;
                }
            }
        }
        double rss = 0, change = 0;
        for (int i = 0; i < m_; ++i) rss += z_[i] * z_[i];
        if (slope) {
            for (int i = 0; i < m_; ++i) change += z_[i] * (dz_[i] + theta * dv_[i]);
            *slope = -2 * change;
        }
        return rss;
    }

    // The residual sum alone for the scan, in two passes over the points:
    // rss = |z|^2 - (w.z)^2/|w|^2 with w the projected column, which may lose a
    // few last digits where the fit is close; that moves no valley, and every
    // minimum and interval end is then found with Rss.
    double ScanRss(double k)
    {
        const bool hasColumn = form_ == TRateForm::Gamma || form_ == TRateForm::DOnly;
        if (!hasColumn || basev_.size() != 2) return Rss(k);
        ++evaluations_;
        const std::vector<double>& s = form_ == TRateForm::Gamma && centred_ ? tv_ : xv_;
        const bool series = std::fabs(k) * sFar_ < 1;
        if (!series) Exponentials(k, s);
        const double k1 = series ? 0.0 : 1 / k, k2 = k1 * k1;
        const bool gamma = form_ == TRateForm::Gamma;
        auto column = [&](int i) {
            const double si = s[i];
            if (series) return gamma ? si * si * SeriesValue(k * si, 2) : si * SeriesValue(k * si, 1);
            const double E = e_[i];
            return gamma ? (E - 1 - k * si) * k2 : (E - 1) * k1;
        };
        // Both columns are monotone or convex in s: the largest magnitude is at an end.
        const double scale = std::max(std::fabs(column(0)), std::fabs(column(m_ - 1)));
        if (!(scale > 0) || !std::isfinite(scale)) return Rss(k);
        const double inverse = 1 / scale;
        const std::vector<double>&q0 = basev_[0], &q1 = basev_[1];
        double dot0 = 0, dot1 = 0, vv = 0;
        for (int i = 0; i < m_; ++i) {
            const double w = column(i) * inverse;
            w_[i] = w, vv += w * w, dot0 += q0[i] * w, dot1 += q1[i] * w;
        }
        double ww = 0, wr = 0;
        for (int i = 0; i < m_; ++i) {
            const double w = w_[i] - dot0 * q0[i] - dot1 * q1[i];
            ww += w * w, wr += w * projectedTarget_[i];
        }
        if (!(ww >= 0.01 * vv)) return Rss(k);  // most of the column lay in the base
        return std::max(0.0, targetSquares_ - wr * wr / ww);
    }

    // a, b, c, d at rate k (scaled units), from a QR solve of the
    // column-scaled design; false when the design is singular there.
    bool Parameters(double k, double u[4])
    {
        std::vector<VectorXd> columns;
        VectorXd z = y_;
        for (int i = 0; i < 4; ++i) u[i] = value_[i];
        if (fixed_[ParamA]) z.array() -= value_[ParamA];
        if (fixed_[ParamB]) z -= value_[ParamB] * x_;
        const VectorXd& s = centred_ ? t_ : x_;
        if (!fixed_[ParamA]) columns.push_back(VectorXd::Ones(m_));
        if (!fixed_[ParamB]) columns.push_back(s);
        VectorXd extra(m_);
        switch (form_) {
        case TRateForm::Gamma:
            for (int i = 0; i < m_; ++i) extra(i) = s(i) * s(i) * Phi2(k * s(i)).value;
            columns.push_back(extra);
            break;
        case TRateForm::DOnly:
            for (int i = 0; i < m_; ++i) extra(i) = x_(i) * Phi1(k * x_(i)).value;
            columns.push_back(extra);
            break;
        case TRateForm::CFixed:
        case TRateForm::RateFixed:
            for (int i = 0; i < m_; ++i) z(i) -= value_[ParamC] * std::expm1(k * x_(i));
            break;
        case TRateForm::DFixed:
            for (int i = 0; i < m_; ++i) z(i) -= value_[ParamD] * x_(i) * Phi1(k * x_(i)).value;
            break;
        }
        VectorXd theta;
        if (!columns.empty()) {
            MatrixXd design(m_, columns.size());
            for (size_t j = 0; j < columns.size(); ++j) design.col(j) = columns[j];
            const VectorXd lengths = design.colwise().norm().transpose();
            if (!(lengths.minCoeff() > 0) || !lengths.allFinite()) return false;
            const MatrixXd unit = design * lengths.cwiseInverse().asDiagonal();
            const Eigen::ColPivHouseholderQR<MatrixXd> qr(unit);
            if (qr.rank() < static_cast<Eigen::Index>(columns.size())) return false;
            theta = qr.solve(z).cwiseQuotient(lengths);
        }
        int next = 0;
        const double alpha = fixed_[ParamA] ? 0 : theta(next++);
        const double beta = fixed_[ParamB] ? value_[ParamB] : theta(next++);
        switch (form_) {
        case TRateForm::Gamma: {
            const double gamma = theta(next);
            if (k == 0) return false;
            // y = alpha + beta t + gamma t^2 phi2(k t), t = x - x0, rewritten
            // about x = 0.
            u[ParamB] = beta - gamma / k;
            u[ParamD] = gamma / k * std::exp(-k * x0_);
            u[ParamC] = u[ParamD] / k;
            u[ParamA] = fixed_[ParamA] ? value_[ParamA]
                                       : alpha - beta * x0_ + gamma * x0_ * x0_ * Phi2(-k * x0_).value;
            break;
        }
        case TRateForm::DOnly:
            if (k == 0) return false;
            u[ParamD] = theta(next);
            u[ParamC] = u[ParamD] / k;
            break;
        case TRateForm::CFixed:
            u[ParamD] = value_[ParamC] * k;
            break;
        case TRateForm::DFixed:
            if (k == 0) return false;
            u[ParamC] = value_[ParamD] / k;
            break;
        case TRateForm::RateFixed:
            break;
        }
        if (!fixed_[ParamA] && form_ != TRateForm::Gamma) u[ParamA] = alpha;
        if (!fixed_[ParamB] && form_ != TRateForm::Gamma) u[ParamB] = beta;
        for (int i = 0; i < 4; ++i)
            if (!std::isfinite(u[i])) return false;
        return true;
    }

    int Evaluations() const { return evaluations_; }

private:
    // The orthonormal basis of the free columns that do not depend on k.
    void BuildBase()
    {
        std::vector<VectorXd> columns;
        if (!fixed_[ParamA]) columns.push_back(VectorXd::Ones(m_));
        if (!fixed_[ParamB]) columns.push_back(centred_ ? t_ : x_);
        if (columns.empty()) return;
        MatrixXd design(m_, columns.size());
        for (size_t j = 0; j < columns.size(); ++j) design.col(j) = columns[j];
        const Eigen::HouseholderQR<MatrixXd> qr(design);
        const MatrixXd base = qr.householderQ() * MatrixXd::Identity(m_, columns.size());
        // In the sorted order of the work vectors.
        for (Eigen::Index j = 0; j < base.cols(); ++j) {
            std::vector<double> q;
            for (int i : order_) q.push_back(base(i, j));
            basev_.push_back(q);
        }
    }

    // z less its projection on the base, in place.
    void Project(std::vector<double>& z) const
    {
        if (basev_.size() == 2) {
            const std::vector<double>&q0 = basev_[0], &q1 = basev_[1];
            double dot0 = 0, dot1 = 0;
            for (int i = 0; i < m_; ++i) dot0 += q0[i] * z[i], dot1 += q1[i] * z[i];
            for (int i = 0; i < m_; ++i) z[i] -= dot0 * q0[i] + dot1 * q1[i];
        } else if (basev_.size() == 1) {
            const std::vector<double>& q = basev_[0];
            double dot = 0;
            for (int i = 0; i < m_; ++i) dot += q[i] * z[i];
            for (int i = 0; i < m_; ++i) z[i] -= dot * q[i];
        }
    }

    // e_[i] = exp(k s[i]) along the sorted s, one exp per change of spacing.
    void Exponentials(double k, const std::vector<double>& s)
    {
        e_[0] = std::exp(k * s[0]);
        double gap = std::numeric_limits<double>::quiet_NaN(), factor = 1;
        for (int i = 1; i < m_; ++i) {
            const double step = s[i] - s[i - 1];
            if (step != gap) gap = step, factor = std::exp(k * step);
            e_[i] = e_[i - 1] * factor;
        }
    }

    const bool* fixed_;
    double value_[4];
    int m_;
    TRateForm form_;
    bool centred_ = false;
    double x0_ = 0;
    VectorXd x_, y_, t_;
    std::vector<std::vector<double>> basev_;  // orthonormal, sorted like xv_
    std::vector<int> order_;                   // the points' indices sorted by x
    std::vector<double> xv_, yv_, tv_;         // the points sorted by x
    double sFar_ = 0;                          // the largest |s| of the exponential's argument
    std::vector<double> target_, projectedTarget_;  // the values less fixed a and b; less the base
    double targetSquares_ = 0;                      // |projectedTarget_|^2
    std::vector<double> e_, z_, dz_, v_, dv_, w_;
    int evaluations_ = 0;
};

// The grid over s = k * L (L the span of x: s is the number of e-foldings
// across the data): steps of 0.25 up to |s| = 8, then 10 % wider each, so a
// valley of the residual sum is never narrower than the steps around it.
std::vector<double> RateGrid(double sLow, double sHigh)
{
    std::vector<double> positive;
    for (int i = 1; i < 32; ++i) positive.push_back(0.25 * i);
    for (double s = 8; s < std::max(-sLow, sHigh); s *= 1.1) positive.push_back(s);
    std::vector<double> grid;
    grid.push_back(sLow);
    for (auto it = positive.rbegin(); it != positive.rend(); ++it)
        if (-*it > sLow) grid.push_back(-*it);
    grid.push_back(0);
    for (double s : positive)
        if (s < sHigh) grid.push_back(s);
    grid.push_back(sHigh);
    return grid;
}

std::string Text(double value)
{
    return RealToGeneralText(value, 6);
}

struct TMinimum {
    double s;
    double rss;
};

// The minimum of rss(s) in [lo, hi], where the derivative goes from negative
// to positive: its root to double precision; else Brent's minimiser.
TMinimum MinimumIn(TProjection& projection, double length, double lo, double hi)
{
    auto rssAt = [&](double s) { return projection.Rss(s / length); };
    auto slopeAt = [&](double s) {
        double slope = 0;
        projection.Rss(s / length, &slope);
        return slope;
    };
    const double slopeLo = slopeAt(lo), slopeHi = slopeAt(hi);
    double s;
    if (slopeLo < 0 && slopeHi > 0) {
        std::uintmax_t iterations = 100;
        const auto bracket = boost::math::tools::toms748_solve(
            slopeAt, lo, hi, slopeLo, slopeHi, boost::math::tools::eps_tolerance<double>(52), iterations);
        s = (bracket.first + bracket.second) / 2;
        // The two ends of the last bracket, and its middle, are all minima to
        // double precision; keep the smallest sum.
        double best = rssAt(s);
        for (double e : {bracket.first, bracket.second}) {
            const double r = rssAt(e);
            if (r < best) best = r, s = e;
        }
        return {s, best};
    }
    const auto found = boost::math::tools::brent_find_minima(rssAt, lo, hi, std::numeric_limits<double>::digits / 2);
    return {found.first, found.second};
}

// Where rss(s) first reaches `level` going from s0 towards the grid's end in
// direction `step` (+1 or -1); nothing when it stays below it.
std::optional<double> ProfileEnd(TProjection& projection, double length, const std::vector<double>& grid,
                                 const std::vector<double>& sums, double s0, double level, int step)
{
    auto excess = [&](double s) { return projection.Rss(s / length) - level; };
    double inner = s0;
    std::vector<size_t> outward;
    for (size_t i = 0; i < grid.size(); ++i)
        if ((step > 0 && grid[i] > s0) || (step < 0 && grid[i] < s0)) outward.push_back(i);
    if (step < 0) std::reverse(outward.begin(), outward.end());
    for (size_t i : outward) {
        const double outer = grid[i];
        if (sums[i] >= level && excess(outer) >= 0) {
            std::uintmax_t iterations = 100;
            const auto bracket = boost::math::tools::toms748_solve(
                excess, std::min(inner, outer), std::max(inner, outer),
                boost::math::tools::eps_tolerance<double>(40), iterations);
            return (bracket.first + bracket.second) / 2;
        }
        inner = outer;
    }
    return std::nullopt;
}

std::string Unbounded(const char* side)
{
    return std::string("the residual sum stays below the interval's level up to the ") + side +
           " end of the admissible rates";
}

void ProfileInterval(TLeastSquaresFit& fit, TProjection& projection, double length,
                     const std::vector<double>& grid, const std::vector<double>& sums, double sBest,
                     double rssScaled, int dof)
{
    if (dof <= 0) {
        fit.KCi95Low = fit.KCi95High = fit.TimeConstantCi95Low = fit.TimeConstantCi95High =
            TNumber::Missing("no degrees of freedom");
        return;
    }
    const boost::math::fisher_f_distribution<double> f(1, dof);
    const double level = rssScaled * (1 + boost::math::quantile(boost::math::complement(f, 0.05)) / dof);
    const std::optional<double> lo = ProfileEnd(projection, length, grid, sums, sBest, level, -1);
    const std::optional<double> hi = ProfileEnd(projection, length, grid, sums, sBest, level, +1);
    fit.KCi95Low = lo ? TNumber::Of(*lo / length) : TNumber::Missing(Unbounded("lower"));
    fit.KCi95High = hi ? TNumber::Of(*hi / length) : TNumber::Missing(Unbounded("upper"));
    // 1/|k| over the interval of k: bounded only where the interval keeps to one side of 0.
    if (lo && hi && (*lo > 0 || *hi < 0)) {
        const double near = std::min(std::fabs(*lo), std::fabs(*hi)) / length;
        const double far = std::max(std::fabs(*lo), std::fabs(*hi)) / length;
        fit.TimeConstantCi95Low = TNumber::Of(1 / far);
        fit.TimeConstantCi95High = TNumber::Of(1 / near);
    } else {
        const std::string why = lo && hi ? "the interval of the rate contains 0, where the time constant is infinite"
                                         : "the interval of the rate is unbounded";
        fit.TimeConstantCi95High = TNumber::Missing(why);
        fit.TimeConstantCi95Low =
            lo && hi ? TNumber::Of(1 / (std::max(std::fabs(*lo), std::fabs(*hi)) / length)) : TNumber::Missing(why);
    }
}

std::string ProblemWithData(const TLeastSquaresProblem& problem)
{
    const size_t m = problem.X.size();
    if (m < 4)
        return "the least-squares fit needs at least four points; " + IntegerToText(static_cast<int>(m)) +
               (m == 1 ? " takes part" : " take part");
    double squares = 0;
    for (size_t i = 0; i < m; ++i) {
        if (!std::isfinite(problem.X[i]) || !std::isfinite(problem.Y[i])) return "a value or an x is not a finite number";
        squares += problem.Y[i] * problem.Y[i];
    }
    if (!std::isfinite(squares)) return "the squares of the values overflow";
    if (std::all_of(problem.Y.begin(), problem.Y.end(), [&](double y) { return y == problem.Y[0]; }))
        return "all values are equal: every rate fits them equally well";
    const auto [xMin, xMax] = std::minmax_element(problem.X.begin(), problem.X.end());
    if (*xMin == *xMax) return "every point has the same x";
    return "";
}

// The typical spacing of the distinct x.
double Spacing(const TLeastSquaresProblem& problem)
{
    std::vector<double> x = problem.X;
    std::sort(x.begin(), x.end());
    x.erase(std::unique(x.begin(), x.end()), x.end());
    return (x.back() - x.front()) / (x.size() - 1);
}

}  // namespace

TLeastSquaresProblem LeastSquaresProblemOf(const TMeasurementSeries& series, double patternSign,
                                           const bool fixed[4], const double fixedValues[4])
{
    TLeastSquaresProblem problem;
    for (int j = 1; j <= series.n; ++j) {
        if (!TakesPartInModel(series.y[j])) continue;
        problem.X.push_back(j);
        problem.Y.push_back(patternSign * series.y[j]);
    }
    for (int i = 0; i < 4; ++i) {
        problem.Fixed[i] = fixed[i];
        problem.Value[i] = patternSign * fixedValues[i];
    }
    return problem;
}

namespace {

TLeastSquaresFit Fit(const TLeastSquaresProblem& problem)
{
    TLeastSquaresFit fit;
    fit.Why = ProblemWithData(problem);
    if (!fit.Why.empty()) return fit;
    if (problem.Fixed[ParamC] && problem.Fixed[ParamD] && problem.Value[ParamC] == 0) {
        fit.Why = "c is held fixed at 0, where the model's rate d/c is undefined";
        return fit;
    }

    double yMax = 0;
    for (double y : problem.Y) yMax = std::max(yMax, std::fabs(y));
    const double yScale = std::ldexp(1.0, std::ilogb(yMax));
    TProjection projection(problem, yScale);

    // The admissible rates: a time constant of at least half a point spacing,
    // and exp(kx) finite over the data.
    const auto [xMin, xMax] = std::minmax_element(problem.X.begin(), problem.X.end());
    const double length = *xMax - *xMin;
    const double xFar = std::max(std::fabs(*xMin), std::fabs(*xMax));
    const double spacingLimit = 2 / Spacing(problem);
    const double overflowLimit = xFar > 0 ? 700 / xFar : spacingLimit;
    const double kLimit = std::min(spacingLimit, overflowLimit);
    fit.KLow = -kLimit;
    fit.KHigh = kLimit;
    const std::string whyLimit = spacingLimit <= overflowLimit
                                     ? "a time constant of half a point spacing"
                                     : "the largest rate at which exp(k*x) stays finite over the data";

    double sBest = 0;
    double rssScaled = 0;
    std::vector<double> grid, sums;
    if (projection.Form() == TRateForm::RateFixed) {
        sBest = problem.Value[ParamD] / problem.Value[ParamC] * length;
        rssScaled = projection.Rss(sBest / length);
    } else {
        grid = RateGrid(-kLimit * length, kLimit * length);
        sums.resize(grid.size());
        for (size_t i = 0; i < grid.size(); ++i) sums[i] = projection.ScanRss(grid[i] / length);
        size_t best = 0;
        for (size_t i = 1; i < grid.size(); ++i)
            if (sums[i] < sums[best]) best = i;
        sBest = grid[best];
        rssScaled = sums[best];
        // Every valley of the grid to the last bit; the deepest one is the optimum.
        for (size_t i = 1; i + 1 < grid.size(); ++i) {
            if (!(sums[i] <= sums[i - 1] && sums[i] <= sums[i + 1])) continue;
            const TMinimum minimum = MinimumIn(projection, length, grid[i - 1], grid[i + 1]);
            if (minimum.rss <= rssScaled) sBest = minimum.s, rssScaled = minimum.rss;
        }
        if (sBest == grid.front() || sBest == grid.back()) {
            fit.AtBound = true;
            fit.BoundWhy = std::string("the residual sum falls all the way to the ") +
                           (sBest < 0 ? "lowest" : "highest") + " admissible rate, k = " +
                           Text(sBest / length) + " (" + whyLimit + ")";
        }
    }
    fit.K = sBest / length;
    double u[4];
    if (!projection.Parameters(fit.K, u)) {
        fit.LineLimit = fit.K == 0;
        fit.Why = fit.K == 0 ? "the best rate is 0: the data are fitted best by a + b*x with the curvature "
                               "of a parabola, where c and d are infinite"
                             : "the design is singular at the best rate, k = " + Text(fit.K);
        return fit;
    }
    fit.a = u[ParamA] * yScale;
    fit.b = u[ParamB] * yScale;
    fit.c = u[ParamC] * yScale;
    fit.d = u[ParamD] * yScale;
    fit.Rss = rssScaled * yScale * yScale;
    fit.TimeConstant = fit.K != 0 ? TNumber::Of(1 / std::fabs(fit.K)) : TNumber::Missing("the rate is 0");
    fit.Statistics =
        LeastSquaresStatistics(problem.X, problem.Y, fit.a, fit.b, fit.c, fit.d, problem.Fixed, fit.Rss);
    if (projection.Form() != TRateForm::RateFixed) {
        ProfileInterval(fit, projection, length, grid, sums, sBest, rssScaled, fit.Statistics.Quality.Dof);
    } else {
        fit.KCi95Low = fit.KCi95High = fit.TimeConstantCi95Low = fit.TimeConstantCi95High =
            TNumber::Missing("c and d are held fixed, and with them the rate");
    }
    fit.Evaluations = projection.Evaluations();
    fit.Defined = true;
    return fit;
}

}  // namespace

TLeastSquaresFit FitLeastSquares(const TLeastSquaresProblem& problem)
{
    TLeastSquaresFit fit;
    try {
        fit = Fit(problem);
    } catch (const std::exception& error) {  // a distribution or root finder that gives up
        fit = TLeastSquaresFit();
        fit.Why = std::string("the least-squares solver failed: ") + error.what();
    }
    ClearFloatingPointFlags();  // whatever the way out: the caller's trap checks see only their own faults
    return fit;
}
