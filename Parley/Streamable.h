#pragma once

#include <concepts>

namespace parley {

// A query whose answer can be streamed. The client sets `stream` itself: on for
// its streaming operations, as the caller left it (false) for the others.
template <class Query>
concept Streamable = requires(Query query) {
    { query.stream } -> std::convertible_to<bool>;
    query.stream = true;
};

// A copy of `query` that asks for a streamed answer.
template <Streamable Query>
Query streamingCopy(Query query) {
    query.stream = true;
    return query;
}

}  // namespace parley
