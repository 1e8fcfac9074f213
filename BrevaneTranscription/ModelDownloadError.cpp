/*
 * Keeps the facts of a failed download unchanged beside the message passed to the base class, so a
 * handler can branch on domain and code or rethrow the underlying exception, which is null when
 * none was given.
 */
#include "ModelDownloadError.h"

ModelDownloadError::ModelDownloadError(const QString &message, Domain domain, int code,
                                       const QString &nativeDescription, std::exception_ptr underlying)
    : TranscriptionError(message)
    , m_domain(domain)
    , m_code(code)
    , m_nativeDescription(nativeDescription)
    , m_underlying(std::move(underlying))
{ }

ModelDownloadError::Domain ModelDownloadError::domain() const
{
    return m_domain;
}

int ModelDownloadError::code() const
{
    return m_code;
}

QString ModelDownloadError::nativeDescription() const
{
    return m_nativeDescription;
}

std::exception_ptr ModelDownloadError::underlying() const
{
    return m_underlying;
}
