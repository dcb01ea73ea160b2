#include "login/login_page.h"

#include "settings/deployment_config.h"
#include "shell/app_bar.h"

#include <QLabel>
#include <QVBoxLayout>

LoginPage::LoginPage(const QString &title, QWidget *parent)
    : Page(title, parent)
    , m_message(new QLabel(this))
{
    appBar()->setBackVisible(false);
    m_message->setObjectName(QStringLiteral("loginMessage"));
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    const DeploymentConfig &config = DeploymentConfig::current();
    // Without its deployment values the station cannot sign in; say why instead of a dead QR code.
    m_message->setText(config.isLoaded() ? QString() : config.error);
    m_message->setVisible(!config.isLoaded());
    contentLayout()->addWidget(m_message, 1);
}
