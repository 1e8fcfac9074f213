#pragma once

// The symbols only the codebook screens draw live in a resource file of their own; a static library's resources
// must be registered once before the first lookup.
namespace CodebookSymbols {

void ensureLoaded();

} // namespace CodebookSymbols
