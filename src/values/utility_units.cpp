/*
 * Converts torques between cN·m, N·m, mN·m, kgf·cm, lbf·in and oz·in. Conversions use three
 * factors against cN·m, and convert chains the other unit pairs through cN·m. Conversions out of
 * N·m first cut to whole cN·m, which throws for non-finite input. utility_conversion_FromTo
 * catches that, writes it as a diagnostic line and returns the input unchanged.
 */
#include <exception>

#include "values/exception_text.h"
#include "values/utility.h"

namespace {

// kgf·cm per cN·m: 100 cN·m gives 10.197 kgf·cm.
constexpr double kKgfcmPerCNm = 0.10197;
// lbf·in per cN·m: 100 cN·m gives 8.85074 lbf·in.
constexpr double kLbfinPerCNm = 0.0885074;
// cN·m per oz·in, the other way round from the two factors above. 1 oz·in gives 0.70615 cN·m, so
// this factor multiplies on the way in and divides on the way out.
constexpr double kCNmPerOzIn = 0.70615;

double convert(double val, int from_, int to_) {
    if (from_ == to_) {
        return val;
    }
    switch (from_) {
        case UTILITY_UNIT_NM:
            switch (to_) {
                case UTILITY_UNIT_KGFCM: return utility_conversion_FromNmToToKgfc(val);
                case UTILITY_UNIT_LBFIN: return utility_conversion_FromNmToLbfin(val);
                // Truncates, unlike cN·m to N·m below, which divides exactly: 1.239 N·m gives 123
                // cN·m, and converting back gives 1.23.
                case UTILITY_UNIT_CNM: return utility_approx_FloatToDecInt(val, 2);
                case UTILITY_UNIT_OZIN: return utility_conversion_FromNmToOzIn(val);
                default: return val;
            }
        case UTILITY_UNIT_KGFCM:
            switch (to_) {
                case UTILITY_UNIT_NM: return utility_conversion_FromKgfcmToNm(val);
                case UTILITY_UNIT_LBFIN:
                    return utility_conversion_FromCNmToLbfin(utility_conversion_FromKgfcmToCNm(val));
                case UTILITY_UNIT_CNM: return utility_conversion_FromKgfcmToCNm(val);
                case UTILITY_UNIT_OZIN: return utility_conversion_FromCNmToOzIn(utility_conversion_FromKgfcmToCNm(val));
                default: return val;
            }
        case UTILITY_UNIT_LBFIN:
            switch (to_) {
                case UTILITY_UNIT_NM: return utility_conversion_FromLbfinToNm(val);
                case UTILITY_UNIT_KGFCM:
                    // There is no direct factor between these units, so the value goes through
                    // cN·m: 1 lbf·in is about 11.298 cN·m, or about 1.152 kgf·cm.
                    return utility_conversion_FromCNmToKgfc(utility_conversion_FromLbfinToCNm(val));
                case UTILITY_UNIT_CNM: return utility_conversion_FromLbfinToCNm(val);
                case UTILITY_UNIT_OZIN: return utility_conversion_FromCNmToOzIn(utility_conversion_FromLbfinToCNm(val));
                default: return val;
            }
        case UTILITY_UNIT_CNM:
            switch (to_) {
                case UTILITY_UNIT_NM: return val / 100;
                case UTILITY_UNIT_KGFCM: return utility_conversion_FromCNmToKgfc(val);
                case UTILITY_UNIT_LBFIN: return utility_conversion_FromCNmToLbfin(val);
                case UTILITY_UNIT_OZIN: return utility_conversion_FromCNmToOzIn(val);
                default: return val;
            }
        case UTILITY_UNIT_OZIN:
            switch (to_) {
                case UTILITY_UNIT_NM: return utility_conversion_FromOzInToNm(val);
                case UTILITY_UNIT_CNM: return utility_conversion_FromOzInToCNm(val);
                case UTILITY_UNIT_KGFCM: return utility_conversion_FromCNmToKgfc(utility_conversion_FromOzInToCNm(val));
                case UTILITY_UNIT_LBFIN:
                    return utility_conversion_FromCNmToLbfin(utility_conversion_FromOzInToCNm(val));
                default: return val;
            }
        // mN·m only converts to N·m; any other target returns val unscaled.
        case UTILITY_UNIT_MNM: return to_ == UTILITY_UNIT_NM ? val / 1000 : val;
        default: return val;
    }
}

}  // namespace

double utility_conversion_FromKgfcmToCNm(double kgfcm) { return kgfcm / kKgfcmPerCNm; }
double utility_conversion_FromCNmToKgfc(double cNm) { return cNm * kKgfcmPerCNm; }
double utility_conversion_FromLbfinToCNm(double lbfin) { return lbfin / kLbfinPerCNm; }
double utility_conversion_FromCNmToLbfin(double cNm) { return cNm * kLbfinPerCNm; }
double utility_conversion_FromOzInToCNm(double ozIn) { return ozIn * kCNmPerOzIn; }
double utility_conversion_FromCNmToOzIn(double cNm) { return cNm / kCNmPerOzIn; }

double utility_conversion_FromKgfcmToNm(double kgfcm) { return utility_conversion_FromKgfcmToCNm(kgfcm) * 0.01; }

double utility_conversion_FromLbfinToNm(double lbfin) { return utility_conversion_FromLbfinToCNm(lbfin) / 100; }

double utility_conversion_FromOzInToNm(double ozIn) { return utility_conversion_FromOzInToCNm(ozIn) / 100; }

double utility_conversion_FromNmToToKgfc(double nm) {
    // 1.239 N·m cuts to 123 cN·m, giving 123 x 0.10197 = 12.54231 kgf·cm.
    return utility_conversion_FromCNmToKgfc(utility_approx_FloatToDecInt(nm, 2));
}

double utility_conversion_FromNmToLbfin(double nm) {
    return utility_conversion_FromCNmToLbfin(utility_approx_FloatToDecInt(nm, 2));
}

double utility_conversion_FromNmToOzIn(double nm) {
    return utility_conversion_FromCNmToOzIn(utility_approx_FloatToDecInt(nm, 2));
}

double utility_conversion_FromTo(double val, int from_, int to_) noexcept {
    try {
        // A non-finite value starting from N·m throws in the truncation. The catch turns it into
        // one diagnostic line, and the input is returned.
        return convert(val, from_, to_);
    } catch (...) {
        values::writeDiagnosticLine(values::exceptionText(std::current_exception()));
    }
    return val;
}

// There is no truncation step here, so non-finite input passes through the arithmetic without
// throwing.
double utility_conversion_FromNmToVal_HighPrecision(double val, int to_) noexcept {
    switch (to_) {
        case UTILITY_UNIT_KGFCM: return utility_conversion_FromCNmToKgfc(val);
        case UTILITY_UNIT_LBFIN: return utility_conversion_FromCNmToLbfin(val);
        case UTILITY_UNIT_CNM: return val;
        case UTILITY_UNIT_OZIN: return utility_conversion_FromCNmToOzIn(val);
        default: return val;
    }
}
