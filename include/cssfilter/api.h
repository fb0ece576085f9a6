/**
 * @file api.h
 * @brief How the library's functions are declared: CSSFILTER_API and
 * CSSFILTER_CALL.  Included by the other headers.
 */
#ifndef CSSFILTER_API_H
#define CSSFILTER_API_H

/**
 * @def CSSFILTER_API
 * @brief Marks a function of the library's interface.
 *
 * On Windows it is @c __declspec(dllimport) for programs that use
 * cssfilter.dll, and @c __declspec(dllexport) while the DLL itself is built;
 * a program that links the library's objects statically defines
 * @c CSSFILTER_STATIC.  Elsewhere it gives the function default visibility.
 */
#if defined(_WIN32)
#if defined(CSSFILTER_BUILDING_LIBRARY)
#define CSSFILTER_API __declspec(dllexport)
#elif defined(CSSFILTER_STATIC)
#define CSSFILTER_API
#else
#define CSSFILTER_API __declspec(dllimport)
#endif
#else
#define CSSFILTER_API __attribute__((visibility("default")))
#endif

/**
 * @def CSSFILTER_CALL
 * @brief The calling convention of the entry points: @c __stdcall on
 * Windows (on 64-bit Windows the platform's one convention), the C
 * convention elsewhere.
 */
#if defined(_WIN32)
#define CSSFILTER_CALL __stdcall
#else
#define CSSFILTER_CALL
#endif

#endif
