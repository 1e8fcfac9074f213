#pragma once

#include <BrevaneModel/InterviewProfile.h>
#include <BrevaneModel/Recording.h>

#include <QString>

#include <optional>

// How an interview is named and characterised wherever cases are read side by side.
namespace CaseNaming {

// The profile's case label without surrounding blanks, or the recording's name when there is no usable label.
QString caseName(const Recording &recording, const std::optional<InterviewProfile> &profile);
// "role: nurse  ·  site: ward B": the first three fields as stored; none without a profile or fields.
std::optional<QString> attributeLine(const std::optional<InterviewProfile> &profile);

// The colour a case's rail takes from its evidence: what complicates wins, then support, then context; a case
// without evidence is drawn in a faint accent.
enum class Tint { danger = 1, success, inkSoft, faintAccent };
Tint tintOf(qint64 supportCount, qint64 complicationCount, qint64 contextCount);

} // namespace CaseNaming
