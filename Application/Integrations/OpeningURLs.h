#pragma once

#include <QUrl>
#include <vector>

namespace scrivloom {

// More addresses than this are opened only after the user agreed: each one
// starts a browser tab or a mail window.
inline constexpr std::size_t kURLsOpenedWithoutAsking = 10;

// Opens `urls` in order with the workspace. Above kURLsOpenedWithoutAsking
// addresses an alert asks first; answering Cancel opens nothing. Answers
// whether the addresses were opened (whether each program started is not
// looked at). Main thread only.
bool openURLsAskingAboveLimit(const std::vector<QUrl>& urls);

}  // namespace scrivloom
