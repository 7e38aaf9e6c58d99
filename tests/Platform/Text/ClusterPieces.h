#pragma once

namespace clusterpieces {

// Pieces that meet every cluster rule next to ASCII: line breaks, combining
// marks and spacing marks after ASCII letters, a prepended mark before ASCII,
// emoji with modifiers and joiners, flags, Hangul syllables and controls.
inline const char* const kPieces[] = {"a",
                                      "Z",
                                      " ",
                                      "\r",
                                      "\n",
                                      "\r\n",
                                      "\t",
                                      "\x7f",
                                      "\u0085",
                                      "\u2028",
                                      "\u00e9",
                                      "\u00df",
                                      "\u0416",
                                      "\u0301",
                                      "e\u0301",
                                      "\u0903",
                                      "\u0915\u094d\u0937",
                                      "\u0e01\u0e33",
                                      "\u0600",
                                      "\u0600"
                                      "1",
                                      "\u00ad",
                                      "\u200b",
                                      "\u200d",
                                      "\ufeff",
                                      "\U0001F469",
                                      "\U0001F3FD",
                                      "\U0001F44D",
                                      "\u2764\ufe0f",
                                      "\U0001F1E9\U0001F1EA",
                                      "\U0001F1EB",
                                      "\u1100",
                                      "\u1161",
                                      "\u11a8",
                                      "\uac00",
                                      "\uac01",
                                      "\U0001D11E",
                                      "\U000E0020",
                                      "\u0378"};

}  // namespace clusterpieces
