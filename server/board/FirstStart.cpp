/*
 * Checks at start that the server's station registry is in place and, if it is not, offers to
 * create the server tree. The registry file alone decides; the tree is made only after the
 * operator agrees.
 */
#include "FirstStart.h"

#include "Messages.h"
#include "ServerTexts.h"
#include "SetupTree.h"

#include <QFileInfo>

namespace quendrix {

FirstStart::FirstStart(DrivePaths drive, Messages& messages)
    : m_drive(std::move(drive))
    , m_messages(messages)
{
}

QString FirstStart::registryPath() const
{
    return m_drive.toLocal(win::serverFolder + QLatin1Char('\\') + win::registryRelative);
}

QString FirstStart::questionText(const QString& serverFolder)
{
    return noServerTreeText.arg(serverFolder);
}

QString FirstStart::failureText(const QString& error)
{
    return serverTreeFailedText.arg(error);
}

bool FirstStart::ensureTree(QWidget* parent)
{
    if (QFileInfo::exists(registryPath()))
        return true;
    if (!m_messages.ask(parent, questionText(m_drive.toLocal(win::serverFolder))))
        return false;
    const Result<> made = setup::createServerTree(m_drive.root());
    if (made)
        return true;
    // Only a failed creation shows an error; declining returns the same false without a further
    // message.
    m_messages.error(parent, failureText(made.error()));
    return false;
}

} // namespace quendrix
