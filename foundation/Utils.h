// The missing-value sentinel, display formatting of doubles, and extremes of small arrays.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// Missing value: the single-precision -1.2345E-35, always compared after widening.
inline constexpr float NullValueSingle = -1.2345E-35f;
inline constexpr double NullValue = static_cast<double>(NullValueSingle);

inline bool IsNullValue(double V) { return V == NullValue; }

// The decimal separator every formatter uses. The converter keeps ".", the viewer sets
// the user's locale at start-up; tests set it directly.
const std::string& DecimalSeparator();
void SetDecimalSeparator(const std::string& Sep);

// Trailing zeros of the decimal part removed, keeping at least MinDecimals decimals.
std::string TrimZeros(const std::string& S, int MinDecimals);
// Fixed notation with Digits decimals, or the null text for NullValue.
std::string FormatFloatOrNull(double Value, int Digits);
// Fixed notation with Digits decimals and the current separator (no grouping).
std::string FormatFixed(double Value, int Digits);

double MaxOfArray(std::span<const double> A);
double MinOfArray(std::span<const double> A);
std::int32_t MaxIntOfArray(std::span<const std::int32_t> A);
std::int32_t MinIntOfArray(std::span<const std::int32_t> A);

// The folder part of Path with its trailing slash; "./" when Path names no folder.
std::string FolderOf(const std::string& Path);

// The smallest and largest of each coordinate over a set of points. A coordinate that
// no point gave (no points, or only NaN) reads 1e99 as the smallest and -1e99 as the
// largest, the values both programs start from; any other value, however large, counts.
struct TExtents {
  double MinX = Unset, MinY = Unset, MinZ = Unset;
  double MaxX = -Unset, MaxY = -Unset, MaxZ = -Unset;
  void Add(double X, double Y, double Z) {
    if (X < MinX) MinX = X;
    if (X > MaxX) MaxX = X;
    if (Y < MinY) MinY = Y;
    if (Y > MaxY) MaxY = Y;
    if (Z < MinZ) MinZ = Z;
    if (Z > MaxZ) MaxZ = Z;
  }
  // Replaces the coordinates no point gave by 1e99 and -1e99.
  void Finish() {
    Settle(MinX, MaxX);
    Settle(MinY, MaxY);
    Settle(MinZ, MaxZ);
  }

 private:
  static constexpr double Unset = __builtin_huge_val();
  static void Settle(double& Min, double& Max) {
    if (Min == Unset && Max == -Unset) {
      Min = 1e99;
      Max = -1e99;
    }
  }
};
