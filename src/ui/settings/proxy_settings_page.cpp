/*
 * Shows a proxy's settings file as a form and writes the form back into it. The constructor builds
 * the widgets and starts init(), which reads the file into m_file (the whole object) and
 * m_settings (the values on the form) and then fetches the machines for the box. Choosing a
 * machine changes m_settings at once, while the text fields are only collected in save(). Save is
 * off until a read has succeeded, because writing needs the m_file that the read left behind.
 */
#include "ui/settings/proxy_settings_page.h"

#include "ui/shell/route_names.h"
#include "ui/shell/dialogs.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

namespace {

// The edit is created without a parent and gets its owner when it is put into a layout that
// belongs to a widget.
QLineEdit *field(const QString &hint, const char *objectName)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(objectName));
    edit->setPlaceholderText(hint);
    return edit;
}

} // namespace

ProxySettingsPage::ProxySettingsPage(const PageContext &context, std::shared_ptr<ProxySettingsFlow> flow,
                                     const QString &path, QWidget *parent)
    : Page(context, QStringLiteral("Proxy Settings"), parent)
    , m_flow(std::move(flow))
    , m_path(path)
    , m_machineBox(new QComboBox)
    , m_login(field(QStringLiteral("Login"), "loginField"))
    , m_password(field(QStringLiteral("Password"), "passwordField"))
    , m_pressUrl(field(QStringLiteral("Url"), "pressUrlField"))
    , m_proxyUrl(field(QStringLiteral("Url:port"), "proxyUrlField"))
    , m_save(new QPushButton(QStringLiteral("Save")))
{
    setObjectName(QStringLiteral("proxySettingsPage"));
    auto *machineRow = new QHBoxLayout;
    machineRow->addWidget(new QLabel(QStringLiteral("Machine:")));
    m_machineBox->setObjectName(QStringLiteral("machineBox"));
    m_machineBox->setMinimumWidth(360);
    machineRow->addWidget(m_machineBox);
    machineRow->addStretch(1);
    contentLayout()->addLayout(machineRow);
    // activated reports only choices made by the user, so filling the box in showMachines() can't
    // change the host name.
    connect(m_machineBox, &QComboBox::activated, this, &ProxySettingsPage::machineChosen);

    auto *frontEnd = new QGroupBox(QStringLiteral("HP DFE/Ricoh Fiery"));
    frontEnd->setObjectName(QStringLiteral("frontEndGroup"));
    auto *fields = new QVBoxLayout(frontEnd);
    const auto addField = [fields](const QString &label, QLineEdit *edit) {
        auto *caption = new QLabel(label);
        caption->setWordWrap(true);
        caption->setBuddy(edit);
        fields->addWidget(caption);
        fields->addWidget(edit);
        return caption;
    };
    m_password->setEchoMode(QLineEdit::Password);
    // The captions are listed with their edits so that both hide together. Braced initialisers run
    // from left to right, which puts Login above Password in the layout.
    m_loginWidgets = {addField(QStringLiteral("Login"), m_login), m_login,
                      addField(QStringLiteral("Password"), m_password), m_password};
    addField(QStringLiteral("Press url (HP DFE/Ricoh Fiery URL)"), m_pressUrl);
    addField(QStringLiteral("Proxy url (URL of this server to receive callbacks from HP DFE/Ricoh Fiery)"), m_proxyUrl);
    contentLayout()->addWidget(frontEnd);
    contentLayout()->addStretch(1);
    setShowLogin(false);

    auto *buttons = new QHBoxLayout;
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_save->setEnabled(false);
    auto *back = new QPushButton(QStringLiteral("Back"));
    back->setObjectName(QStringLiteral("backButton"));
    auto *editor = new QPushButton(QStringLiteral("Json Editor"));
    editor->setObjectName(QStringLiteral("jsonEditorButton"));
    buttons->addWidget(m_save);
    buttons->addWidget(back);
    buttons->addWidget(editor);
    buttons->addStretch(1);
    contentLayout()->addLayout(buttons);
    connect(m_save, &QPushButton::clicked, this, &ProxySettingsPage::save);
    connect(back, &QPushButton::clicked, this, [this] { leave(); });
    connect(editor, &QPushButton::clicked, this, &ProxySettingsPage::openJsonEditor);
    init();
}

// Runs at construction and again after the Json editor closes, when the form takes over the file's
// values anew.
void ProxySettingsPage::init()
{
    runFlow(
        ProxySettingsFlow::read(m_path),
        [this](const ProxySettingsFlow::SettingsFile &file) {
            m_file = file.object;
            m_settings = file.settings;
            m_login->setText(m_settings.login);
            m_password->setText(m_settings.password);
            m_pressUrl->setText(m_settings.pressUrl);
            m_proxyUrl->setText(m_settings.callbackProxyUrl);
            // The file's press decides whether its front end needs a login, as a choice would.
            setShowLogin(ProxySettingsFlow::showsLogin(m_settings.hostName));
            m_save->setEnabled(true);
            // Uses the machines known so far, none on the first run, so the box need not wait for
            // the fetch, which calls showMachines() again with the new list.
            showMachines();
            fetchMachines();
        },
        [this](const QString &text, const std::exception_ptr &) {
            // What was not read must not be written back: saving now could only lose members.
            m_save->setEnabled(false);
            showWarningNotification(this, text);
        });
}

void ProxySettingsPage::fetchMachines()
{
    runFlow(
        m_flow->fetchMachines(),
        [this](const QList<Machine> &machines) {
            m_machines = machines;
            showMachines();
        },
        {}, m_flow);
}

void ProxySettingsPage::showMachines()
{
    // The box's rows have to match m_choice.entries one for one, since machineChosen() looks up
    // the entry by its row number.
    m_choice = ProxySettingsFlow::machineChoice(m_machines, m_settings.hostName);
    const QSignalBlocker quiet(m_machineBox);
    m_machineBox->clear();
    for (const ProxySettingsFlow::MachineEntry &entry : std::as_const(m_choice.entries))
        m_machineBox->addItem(entry.label);
    m_machineBox->setCurrentIndex(m_choice.selected);
}

void ProxySettingsPage::machineChosen(int index)
{
    // An index outside the entries, such as the box's -1 for no selection, leaves the settings as
    // they are.
    if (index < 0 || index >= m_choice.entries.size())
        return;
    m_settings.hostName = m_choice.entries.at(index).shortName;
    setShowLogin(ProxySettingsFlow::showsLogin(m_settings.hostName));
}

void ProxySettingsPage::setShowLogin(bool show)
{
    // The flag answers showsLogin() whether or not the page itself is on screen, which a widget's
    // isVisible() would not.
    m_showLogin = show;
    for (QWidget *widget : std::as_const(m_loginWidgets))
        widget->setVisible(show);
}

void ProxySettingsPage::save()
{
    if (isLoading() || !m_save->isEnabled())
        return;
    // The host name is already in m_settings from machineChosen(). Login and password are taken
    // over even while their fields are hidden, so values read from the file are kept when the
    // chosen press shows no login.
    m_settings.login = m_login->text();
    m_settings.password = m_password->text();
    m_settings.pressUrl = m_pressUrl->text();
    m_settings.callbackProxyUrl = m_proxyUrl->text();
    // The page leaves only from the callback, after the write has finished.
    runFlow(ProxySettingsFlow::write(m_path, m_file, m_settings), [this] { leave(); });
}

void ProxySettingsPage::openJsonEditor()
{
    if (isLoading())
        return;
    // Anything may have changed in the file up there.
    openOnTop(Routes::jsonEditorPage, m_path, [this](const QVariant &) { init(); });
}
