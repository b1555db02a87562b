// Keys of named resources: three hashes of a name, compared in order.
// A name must hash to the same three numbers wherever it is written or looked up.
#pragma once
#include <cstdint>

struct NameKey {
    uint32_t rs = 0;   // HashNameRs
    uint32_t js = 0;   // HashNameJs
    uint32_t x31 = 0;  // HashNameX31
    bool operator==(const NameKey&) const = default;
};

// 31-bit RS hash over the bytes taken as signed (GBK bytes count negative). Null gives 0.
uint32_t HashNameRs(const char* name);
// 31-bit JS hash over the bytes taken as signed.
uint32_t HashNameJs(const char* name);
// Full 32-bit hash h * 31 + c over the bytes taken as unsigned.
uint32_t HashNameX31(const char* name);

NameKey MakeNameKey(const char* name);
// RS, then JS, then x31, each unsigned; equal keys are not less.
bool NameKeyLess(const NameKey& a, const NameKey& b);

struct NameKeyCompare {
    bool operator()(const NameKey& a, const NameKey& b) const { return NameKeyLess(a, b); }
};
