#pragma once

#include <BrevaneData/CodingTally.h>
#include <BrevaneData/Excerpt.h>
#include <BrevaneModel/Code.h>
#include <BrevaneModel/Project.h>
#include <BrevaneModel/Recording.h>
#include <BrevaneModel/Speaker.h>

#include <QList>

#include <optional>

// What the exports screen holds of the project: the few rows it names, and the coding counted where it lies in
// place of the assignments and lines themselves. An export reads those when it runs.
struct ExportsData
{
    std::optional<Project> project;
    QList<Code> codes;
    QList<CodingTally> tallies;
    QList<Recording> recordings;
    QList<Speaker> speakers;
    // The first accepted excerpts of codes in the codebook on lines still stored: the quote table's preview.
    QList<Excerpt> firstQuotes;
};
