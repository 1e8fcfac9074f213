#pragma once

#include "ExportError.h"

// An export stopped because the researcher cancelled it; nothing was produced.
class ExportCancelled : public ExportError
{
public:
    ExportCancelled();
};
