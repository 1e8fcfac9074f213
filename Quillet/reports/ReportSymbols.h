#pragma once

// The symbols the export screens draw that the shared icon set lacks (tables, archive, document formats). They
// live in this family's own resource file, registered on first use.
namespace ReportSymbols {
void ensureRegistered();
}
