#pragma once

#include <BrevaneAI/OllamaEnvironment.h>

#include <QString>

#include <optional>

// What the codebook screens share about the researcher's local model server: whether a probe's answer makes the
// model features usable, which model to ask, and the help shown while they are not.
namespace LocalModelAccess {

// True when the probe answered and named a model the assistants can use.
bool isUsable(const std::optional<OllamaEnvironment> &environment);
// The preferred model of the probe, or the fallback model when there is none.
QString modelFor(const std::optional<OllamaEnvironment> &environment);
// "Needs local AI — …": the help of every model feature that is disabled for want of a server or a model.
QString needsLocalAiHelp();

} // namespace LocalModelAccess
