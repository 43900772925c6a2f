/*
 * Builds the paths at compile time by joining a directory macro to each file name, then undefines
 * the macro so that including files never see it.
 */
#pragma once

// The /sys files the module reads and writes; powerctl's read-back reads
// the same ones.

#define CPUFREQ_DIR "/sys/devices/system/cpu/cpufreq/"

// The name read here decides which governor's files below are used.
constexpr const char kScalingGovernorPath[] =
    "/sys/devices/system/cpu/cpu0/cpufreq/scaling_governor";

constexpr const char kTimerRatePath[] = CPUFREQ_DIR "interactive/timer_rate";
constexpr const char kMinSampleTimePath[] = CPUFREQ_DIR "interactive/min_sample_time";
constexpr const char kAboveHispeedDelayPath[] = CPUFREQ_DIR "interactive/above_hispeed_delay";
// Opened lazily and kept open between pulses, unlike the tunables.
constexpr const char kInteractiveBoostPulsePath[] = CPUFREQ_DIR "interactive/boostpulse";

constexpr const char kUpThresholdPath[] = CPUFREQ_DIR "ondemand/up_threshold";
constexpr const char kIoIsBusyPath[] = CPUFREQ_DIR "ondemand/io_is_busy";
constexpr const char kSamplingDownFactorPath[] = CPUFREQ_DIR "ondemand/sampling_down_factor";
constexpr const char kOndemandBoostPulsePath[] = CPUFREQ_DIR "ondemand/boostpulse";

#undef CPUFREQ_DIR
