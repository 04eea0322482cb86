#pragma once
// The C++20 coroutine library. The browser build's standard library (libc++ 14) still keeps it
// under std::experimental; the names the engine uses are brought into std there.

#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
