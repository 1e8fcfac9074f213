#pragma once

// What the study frame is kept in view for: writing a finding's claim or a memo. It chooses the card's guiding
// sentence and is never stored.
enum class StudyFrameContextPurpose { finding = 1, memo };
