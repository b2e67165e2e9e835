// Test support: the largest single allocation made while a watch lives, seen through the
// AddressSanitizer allocator hooks; 0 in builds without AddressSanitizer.
#pragma once

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define HALVORINE_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HALVORINE_TEST_ASAN 1
#endif
#endif

#ifdef HALVORINE_TEST_ASAN
// From the sanitizer runtime (sanitizer/allocator_interface.h, which GCC does not install).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
#endif

namespace HalvorineTest {

class AllocationWatch
    {
    public:
    AllocationWatch()
        {
#ifdef HALVORINE_TEST_ASAN
        // The hooks cannot be removed once installed: they record only while a watch lives.
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
        (void)installed;
        s_largest = 0;
        s_watching = true;
#endif
        }
    ~AllocationWatch() { s_watching = false; }
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;

    static size_t Largest() { return s_largest; }

    private:
    static void OnMalloc(const volatile void*, size_t size)
        {
        if (s_watching && size > s_largest)
            s_largest = size;
        }
    static void OnFree(const volatile void*) { }

    static inline std::atomic<bool> s_watching = false;
    static inline std::atomic<size_t> s_largest = 0;
    };

/** Runs f and returns the largest single allocation it made (0 when that cannot be seen). */
template<class F> size_t LargestAllocationOf(F&& f)
    {
    AllocationWatch watch;
    f();
    return AllocationWatch::Largest();
    }

} // namespace HalvorineTest
