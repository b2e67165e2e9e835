// The platform log of the binding: the Android log on Android, standard error elsewhere, where a
// line reads "D/Halvorine: text" as the Android log's own tools show it. Android's log keeps debug
// lines apart, for whoever reads them; standard error is the user's terminal, so there they are
// written only when the environment variable HALVORINE_DEBUG is set and not empty.
#pragma once

namespace HalvorineAndroidAPI {

/** The Android log priorities used here. */
constexpr int KLogPriorityDebug = 3;
constexpr int KLogPriorityError = 6;

/** Writes one line under the tag. */
void PlatformLogWrite(int aPriority, const char* aTag, const char* aText);
/** Writes one line under the tag, formatted as printf does. */
void PlatformLogPrint(int aPriority, const char* aTag, const char* aFormat, ...) __attribute__((format(printf, 3, 4)));

} // namespace HalvorineAndroidAPI
