// The setup tool's login window: only an accepted user reaches the settings;
// anybody else ends the tool at once, without a message.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

namespace prelin {

class Form10 : public QWidget {
    Q_OBJECT
public:
    explicit Form10(QWidget *parent = nullptr);

    QLabel *Label1, *Label2;
    QLineEdit *Text16; // user name
    QLineEdit *Text1;  // password
    QPushButton *Command1;

    void Form_Load();
    void Command1_Click();
    void Text1_KeyUp(int keyCode);

    // Whether the name and the password are accepted: the master login, or
    // the name and password kept scrambled in KVX.INI (pozicija1, pozicija2)
    // of the program folder. The password must be the one of the account the
    // name selects.
    static bool Accepted(const QString &nameText, const QString &lozinka);

private:
    bool checked_ = false; // a check ran (Enter in the password box also presses OK)
};

} // namespace prelin
