#pragma once

#include <optional>
#include <utility>

namespace loom {

// What can go wrong in the library. Cases in this order; errors travel as
// values (see LoomResult), never as exceptions.
enum class LoomErrors {
    // cmark returned no tree for the Markdown text, or its root is not a document.
    markdownToASTError,
    // A renderer returned nothing, or text that is not valid UTF-8.
    astRenderingError,
    // The HTML of the styled-text path could not be made into UTF-8 data.
    htmlDataConversionError,
    // A page template bundle without a resource folder (web view only).
    nonStandardBundleFormatError,
    // The Markdown could not be read (streamed rendering only).
    markdownReadError,
    // The page could not be written (streamed rendering only).
    htmlWriteError,
};

// A value or the error that prevented it. A caller that gets an error gets no
// partial output.
template <class T>
class LoomResult {
public:
    LoomResult(T value) : value_(std::move(value)) {}
    LoomResult(LoomErrors error) : error_(error) {}

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }

    // The value; only when ok().
    const T& value() const& { return *value_; }
    T& value() & { return *value_; }
    T&& value() && { return std::move(*value_); }
    const T& operator*() const& { return *value_; }
    T& operator*() & { return *value_; }
    const T* operator->() const { return &*value_; }
    T* operator->() { return &*value_; }

    // The error; only when !ok().
    LoomErrors error() const { return error_; }

private:
    std::optional<T> value_;
    LoomErrors error_ = LoomErrors::markdownToASTError;
};

}  // namespace loom
