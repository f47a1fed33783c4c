#include "engine/core/PortableMath.h"

#include <cmath>
#include <limits>

// Every step here is one IEEE operation (no fused multiply-adds: the x86-64 baseline has none and wasm
// neither; clang is told so below), so the bits depend on the input alone.
#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#endif

namespace engine::pm {
namespace {

constexpr double PI = 3.141592653589793116;
constexpr double PI_2 = 1.570796326794896558;
constexpr double PI_4 = 0.785398163397448279;
constexpr double INV_PI_2 = 0.636619772367581382;
// pi/2 in three parts of 33, 33 and 53 bits: k * part is exact for |k| below 2^20.
constexpr double PIO2_1 = 1.57079632673412561417e+00;
constexpr double PIO2_2 = 6.07710050630396597660e-11;
constexpr double PIO2_3 = 2.02226624879595063154e-21;
// ln 2 as a short high part (k * LN2_HI exact) and the rest.
constexpr double LN2_HI = 6.93147180369123816490e-01;
constexpr double LN2_LO = 1.90821492927058770002e-10;
constexpr double INV_LN2 = 1.44269504088896338700e+00;
constexpr double INV_LN10 = 0.434294481903251827651;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// x = k * pi/2 + r with |r| <= pi/4 (a little more for huge x); returns k mod 4.
int reduce(double x, double& r) {
    double k = std::floor(x * INV_PI_2 + 0.5);
    r = ((x - k * PIO2_1) - k * PIO2_2) - k * PIO2_3;
    double q = k - 4.0 * std::floor(k * 0.25);
    return int(q);
}

// Taylor series on |r| <= pi/4, the last term below 1e-21 of the result.
double sin_kernel(double r) {
    double z = r * r, term = r, sum = r;
    for (int n = 2; n <= 20; n += 2) {
        term = -term * z / double(n * (n + 1));
        sum += term;
    }
    return sum;
}

double cos_kernel(double r) {
    double z = r * r, term = 1.0, sum = 0.0;
    for (int n = 2; n <= 22; n += 2) {
        term = -term * z / double((n - 1) * n);
        sum += term;
    }
    return 1.0 + sum;
}

}  // namespace

double sin_d(double x) {
    if (!std::isfinite(x)) return NaN;
    if (x == 0.0) return x;
    double r;
    switch (reduce(x, r)) {
        case 0:
            return sin_kernel(r);
        case 1:
            return cos_kernel(r);
        case 2:
            return -sin_kernel(r);
        default:
            return -cos_kernel(r);
    }
}

double cos_d(double x) {
    if (!std::isfinite(x)) return NaN;
    double r;
    switch (reduce(x, r)) {
        case 0:
            return cos_kernel(r);
        case 1:
            return -sin_kernel(r);
        case 2:
            return -cos_kernel(r);
        default:
            return sin_kernel(r);
    }
}

double tan_d(double x) {
    if (!std::isfinite(x)) return NaN;
    if (x == 0.0) return x;
    double r;
    int q = reduce(x, r);
    double s = sin_kernel(r), c = cos_kernel(r);
    return (q & 1) ? -c / s : s / c;
}

double atan_d(double x) {
    if (std::isnan(x)) return x;
    if (x == 0.0) return x;
    bool neg = x < 0.0;
    double t = neg ? -x : x;
    bool inverted = t > 1.0;
    if (inverted) t = 1.0 / t;
    // atan t = 2 atan(t / (1 + sqrt(1 + t^2))), twice: |t| <= tan(pi/16), where the series is short.
    for (int i = 0; i < 2; ++i) t = t / (1.0 + std::sqrt(1.0 + t * t));
    double z = t * t, p = t, sum = t;
    for (int n = 3; n <= 31; n += 2) {
        p = -p * z;
        sum += p / double(n);
    }
    double a = 4.0 * sum;
    if (inverted) a = PI_2 - a;
    return neg ? -a : a;
}

double atan2_d(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) return NaN;
    if (y == 0.0) return (x > 0.0 || (x == 0.0 && !std::signbit(x))) ? y : std::copysign(PI, y);
    if (x == 0.0) return std::copysign(PI_2, y);
    if (std::isinf(x) && std::isinf(y)) return std::copysign(x > 0.0 ? PI_4 : 3.0 * PI_4, y);
    double a = atan_d(std::fabs(y / x));
    return std::copysign(x > 0.0 ? a : PI - a, y);
}

double asin_d(double x) {
    if (!(std::fabs(x) <= 1.0)) return NaN;
    return atan2_d(x, std::sqrt((1.0 - x) * (1.0 + x)));
}

double acos_d(double x) {
    if (!(std::fabs(x) <= 1.0)) return NaN;
    return atan2_d(std::sqrt((1.0 - x) * (1.0 + x)), x);
}

double exp_d(double x) {
    if (std::isnan(x)) return x;
    if (x > 709.782712893384) return INF;
    if (x < -745.1332191019412) return 0.0;
    double k = std::floor(x * INV_LN2 + 0.5);
    double r = (x - k * LN2_HI) - k * LN2_LO;
    // |r| <= ln2 / 2: the series to r^17 / 17!.
    double term = 1.0, sum = 0.0;
    for (int n = 1; n <= 17; ++n) {
        term = term * r / double(n);
        sum += term;
    }
    return std::ldexp(1.0 + sum, int(k));
}

double log_d(double x) {
    if (std::isnan(x) || x < 0.0) return NaN;
    if (x == 0.0) return -INF;
    if (std::isinf(x)) return x;
    int e = 0;
    double m = std::frexp(x, &e);
    if (m < 0.70710678118654752440) {
        m *= 2.0;
        --e;
    }
    // log m = 2 atanh s with s = (m - 1) / (m + 1), |s| <= 0.1716.
    double s = (m - 1.0) / (m + 1.0), z = s * s, p = s, sum = s;
    for (int n = 3; n <= 27; n += 2) {
        p *= z;
        sum += p / double(n);
    }
    return double(e) * LN2_HI + (2.0 * sum + double(e) * LN2_LO);
}

double log10_d(double x) {
    double r = log_d(x);
    if (!std::isfinite(r)) return r;
    r *= INV_LN10;
    // Exact powers of ten give their exponent exactly (a decimal count taken by floor depends on it).
    double n = std::floor(r + 0.5);
    if (std::fabs(r - n) < 1e-9 && std::fabs(n) <= 22.0) {
        double p = 1.0;
        for (int i = 0; i < int(std::fabs(n)); ++i) p *= 10.0;
        if (n < 0.0 ? x * p == 1.0 : x == p) return n;
    }
    return r;
}

double pow_d(double x, double y) {
    if (y == 0.0 || x == 1.0) return 1.0;
    if (std::isnan(x) || std::isnan(y)) return NaN;
    bool whole = std::isfinite(y) && std::floor(y) == y;
    bool odd = whole && std::fabs(y) < 9007199254740992.0 && std::fmod(y, 2.0) != 0.0;
    if (x == 0.0) {
        if (y > 0.0) return odd ? x : 0.0;
        return odd ? std::copysign(INF, x) : INF;
    }
    // Small whole powers by repeated squaring: x^2 is x*x exactly, as std::pow gives it.
    if (whole && std::fabs(y) <= 64.0) {
        unsigned n = unsigned(std::fabs(y));
        double base = x, out = 1.0;
        while (n) {
            if (n & 1u) out *= base;
            base *= base;
            n >>= 1;
        }
        return y < 0.0 ? 1.0 / out : out;
    }
    if (x < 0.0) {
        if (!whole) return NaN;
        double a = exp_d(y * log_d(-x));
        return odd ? -a : a;
    }
    return exp_d(y * log_d(x));
}

double hypot_d(double x, double y) {
    if (std::isinf(x) || std::isinf(y)) return INF;
    return std::sqrt(x * x + y * y);
}

}  // namespace engine::pm
