#pragma once

// The symbols the memo and research-question screens draw beyond the shared set. They live beside these screens
// and are registered on first use, as the static library's resources must be.
namespace InquirySymbols {
void ensureLoaded();
}
