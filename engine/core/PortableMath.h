#pragma once
// sin, cos, tan, asin, acos, atan, atan2, exp, log, log10, pow and hypot computed from +, -, *, /, sqrt,
// floor, frexp and ldexp alone, whose results IEEE arithmetic fixes: the same bits on every platform and C
// library. Two C libraries may round these functions differently in the last bit; code whose results must
// agree between builds (the world's generation: every client builds the same world) calls these instead,
// as pm::sin(x) where it would call std::sin(x). Float arguments give float results, as std's do; the
// accuracy is within a few units in the last place for the arguments such code passes (|x| below 1e5).
#include <type_traits>

namespace engine::pm {

double sin_d(double x);
double cos_d(double x);
double tan_d(double x);
double asin_d(double x);
double acos_d(double x);
double atan_d(double x);
double atan2_d(double y, double x);
double exp_d(double x);
double log_d(double x);
double log10_d(double x);
double pow_d(double x, double y);
double hypot_d(double x, double y);

// float for float arguments, double for anything else (integers included), as <cmath> promotes.
template <class... T>
using Real = std::conditional_t<(std::is_same_v<T, float> && ...), float, double>;

#define QUILL_PM_ONE(name)                   \
    template <class T>                       \
    inline Real<T> name(T x) {               \
        return Real<T>(name##_d(double(x))); \
    }
#define QUILL_PM_TWO(name)                                 \
    template <class A, class B>                            \
    inline Real<A, B> name(A a, B b) {                     \
        return Real<A, B>(name##_d(double(a), double(b))); \
    }
QUILL_PM_ONE(sin)
QUILL_PM_ONE(cos)
QUILL_PM_ONE(tan)
QUILL_PM_ONE(asin)
QUILL_PM_ONE(acos)
QUILL_PM_ONE(atan)
QUILL_PM_ONE(exp)
QUILL_PM_ONE(log)
QUILL_PM_ONE(log10)
QUILL_PM_TWO(atan2)
QUILL_PM_TWO(pow)
QUILL_PM_TWO(hypot)
#undef QUILL_PM_ONE
#undef QUILL_PM_TWO

}  // namespace engine::pm

namespace pm = engine::pm;
