/* musl's internal maths header under glibc's <math.h>: glibc declares __sin, __cos and
   __tan (and their long double forms) for itself, so musl's helpers of those names are
   renamed before its header declares them; the public functions become __wrap_NAME, which
   the link's --wrap=NAME calls (cmake/shared_maths.cmake lists the same names). */
#include <math.h>
/* Their prototypes, so a call from one to another is not an implicit int. */
float __wrap_sinf(float);
float __wrap_cosf(float);
float __wrap_tanf(float);
void __wrap_sincosf(float, float*, float*);
float __wrap_atan2f(float, float);
float __wrap_atanf(float);
float __wrap_asinf(float);
float __wrap_acosf(float);
float __wrap_powf(float, float);
float __wrap_expf(float);
float __wrap_logf(float);
float __wrap_exp2f(float);
float __wrap_log2f(float);
double __wrap_sin(double);
double __wrap_cos(double);
double __wrap_tan(double);
void __wrap_sincos(double, double*, double*);
double __wrap_atan2(double, double);
double __wrap_atan(double);
double __wrap_asin(double);
double __wrap_acos(double);
double __wrap_pow(double, double);
double __wrap_exp(double);
double __wrap_log(double);
#define sinf __wrap_sinf
#define cosf __wrap_cosf
#define tanf __wrap_tanf
#define sincosf __wrap_sincosf
#define atan2f __wrap_atan2f
#define atanf __wrap_atanf
#define asinf __wrap_asinf
#define acosf __wrap_acosf
#define powf __wrap_powf
#define expf __wrap_expf
#define logf __wrap_logf
#define exp2f __wrap_exp2f
#define log2f __wrap_log2f
#define sin __wrap_sin
#define cos __wrap_cos
#define tan __wrap_tan
#define sincos __wrap_sincos
#define atan2 __wrap_atan2
#define atan __wrap_atan
#define asin __wrap_asin
#define acos __wrap_acos
#define pow __wrap_pow
#define exp __wrap_exp
#define log __wrap_log
#define __sin crownrun_musl__sin
#define __cos crownrun_musl__cos
#define __tan crownrun_musl__tan
#define __sinl crownrun_musl__sinl
#define __cosl crownrun_musl__cosl
#define __tanl crownrun_musl__tanl
#define __polevll crownrun_musl__polevll
#define __p1evll crownrun_musl__p1evll
#define __lgamma_r crownrun_musl__lgamma_r
#define __lgammaf_r crownrun_musl__lgammaf_r
#define __lgammal_r crownrun_musl__lgammal_r
#include CROWNRUN_MUSL_LIBM
