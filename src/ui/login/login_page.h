#pragma once

#include "shell/page.h"

class QLabel;

/// The first page of the station; it stays at the bottom of the navigator for the whole run.
class LoginPage : public Page
{
    Q_OBJECT
public:
    explicit LoginPage(const QString &title, QWidget *parent = nullptr);

private:
    QLabel *m_message;
};
