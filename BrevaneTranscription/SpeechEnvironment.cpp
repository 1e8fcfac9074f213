#include "SpeechEnvironment.h"

#include "BlasKernels.h"

#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

char waitSettings[160] = "OMP_WAIT_POLICY=(unset) GOMP_SPINCOUNT=(unset)";

const char *valueOf(char **environment, const char *name)
{
    const size_t length = std::strlen(name);
    for (char **entry = environment; entry && *entry; ++entry)
        if (std::strncmp(*entry, name, length) == 0 && (*entry)[length] == '=')
            return *entry + length + 1;
    return nullptr;
}

} // namespace

void prepareSpeechEnvironment(int, char **arguments, char **environment)
{
    const char *policy = valueOf(environment, "OMP_WAIT_POLICY");
    const char *spinCount = valueOf(environment, "GOMP_SPINCOUNT");
    std::snprintf(waitSettings, sizeof waitSettings, "OMP_WAIT_POLICY=%s GOMP_SPINCOUNT=%s",
                  policy ? policy : "(unset)", spinCount ? spinCount : "(unset)");
    std::vector<char *> added;
    if (!policy)
        added.push_back(const_cast<char *>("OMP_WAIT_POLICY=PASSIVE"));
    if (!spinCount && !(policy && strcasecmp(policy, "ACTIVE") == 0))
        added.push_back(const_cast<char *>("GOMP_SPINCOUNT=10000"));
    std::string kernels;
    // Only what is missing altogether is added, so the restarted program finds everything and goes on.
    if (!valueOf(environment, "OPENBLAS_CORETYPE")) {
        if (const char *preferred = preferredBlasKernels()) {
            kernels = std::string("OPENBLAS_CORETYPE=") + preferred;
            added.push_back(kernels.data());
        }
    }
    if (added.empty() || !arguments)
        return;
    std::vector<char *> extended;
    for (char **entry = environment; entry && *entry; ++entry)
        extended.push_back(*entry);
    extended.insert(extended.end(), added.begin(), added.end());
    extended.push_back(nullptr);
    // The program's own path, not /proc/self/exe: the process takes its name from the file it runs.
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return;
    path[length] = '\0';
    ::execve(path, arguments, extended.data());
    // Still here: the program runs with the runtime's own defaults.
}

const char *speechWaitSettings()
{
    return waitSettings;
}
