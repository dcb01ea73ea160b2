#pragma once

#include "core/workflow/proxy_settings_flow.h"
#include "ui/shell/page.h"

#include <QList>
#include <QString>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

/// The settings a technician sets on site for a local press proxy: the press it serves (from the
/// presses of the press-basket service) and its front end's login and addresses. "Save" writes them
/// into the proxy's settings file and keeps everything else in it; "Json Editor" edits the whole
/// file, which is read again afterwards. After a failed read "Save" stays off, so a file is never
/// replaced by less than it held.
class ProxySettingsPage : public Page
{
    Q_OBJECT
public:
    ProxySettingsPage(const PageContext &context, std::shared_ptr<ProxySettingsFlow> flow, const QString &path,
                      QWidget *parent = nullptr);

    const ProxySettings &settings() const { return m_settings; }
    const QList<Machine> &machines() const { return m_machines; }
    QComboBox *machineBox() const { return m_machineBox; }
    QLineEdit *loginField() const { return m_login; }
    QLineEdit *passwordField() const { return m_password; }
    QLineEdit *pressUrlField() const { return m_pressUrl; }
    QLineEdit *proxyUrlField() const { return m_proxyUrl; }
    QPushButton *saveButton() const { return m_save; }
    /// Login and Password are shown (a press whose front end needs a login was chosen).
    bool showsLogin() const { return m_showLogin; }

private:
    void init();
    void fetchMachines();
    void showMachines();
    void machineChosen(int index);
    void setShowLogin(bool show);
    void save();
    void openJsonEditor();

    std::shared_ptr<ProxySettingsFlow> m_flow;
    QString m_path;
    ProxySettings m_settings;
    ordered_json m_file;
    QList<Machine> m_machines;
    ProxySettingsFlow::MachineChoice m_choice;
    bool m_showLogin = false;
    QComboBox *m_machineBox;
    QLineEdit *m_login;
    QLineEdit *m_password;
    QLineEdit *m_pressUrl;
    QLineEdit *m_proxyUrl;
    QList<QWidget *> m_loginWidgets;
    QPushButton *m_save;
};
