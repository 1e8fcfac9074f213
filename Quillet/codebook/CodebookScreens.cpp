// This family's screens as the router builds them.
#include "CodeBrowserView.h"
#include "CodebookView.h"

#include "app/Navigator.h"
#include "app/ScreenFamilies.h"

#include <BrevaneAI/OllamaServer.h>

#include <QPointer>

QWidget *ScreenFamilies::codebook(const ScreenContext &context, QWidget *parent)
{
    return new CodebookView(context.session, OllamaServer::defaultBaseUrl(), &context.navigator, parent);
}

QWidget *ScreenFamilies::browseByCode(const ScreenContext &context, QWidget *parent)
{
    Navigator *window = &context.navigator;
    return new CodeBrowserView(
        context.session,
        [window = QPointer<Navigator>(window)](const QUuid &recordingId, const QUuid &segmentId) {
            // Opening a transcript replaces this screen: the call is queued so the button that asked is not
            // destroyed under its own click.
            QMetaObject::invokeMethod(
                window,
                [window, recordingId, segmentId] {
                    if (window)
                        window->openSegment(recordingId, segmentId);
                },
                Qt::QueuedConnection);
        },
        window, parent);
}
