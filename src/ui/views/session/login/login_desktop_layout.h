#pragma once

#include "app_export.h"

#include <QWidget>

class LoginViewModel;
class QLineEdit;
class QScrollArea;
class SignInButton;
class TextLine;

// The sign-in screen in windows 840 and wider: the dark hero with the
// product's promise on the left (560 of a 1040-wide window and half of every
// pixel beyond), the sign-in column on the right.
class APP_EXPORT LoginDesktopLayout : public QWidget
{
    Q_OBJECT

public:
    static constexpr QRgb kHeroColour = 0xFF13221C;
    static constexpr QRgb kAccent = 0xFF7FCBAE;

    explicit LoginDesktopLayout(LoginViewModel *viewModel, QWidget *parent = nullptr);

    // The hero's width in a window of `windowWidth`.
    static double heroWidth(double windowWidth);

    QScrollArea *hero() const { return _hero; }
    QWidget *signInColumn() const { return _column; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void applyHeroWidth();

    LoginViewModel *_viewModel;
    QScrollArea *_hero;
    QWidget *_heroContent;
    TextLine *_headlineTitle;
    QScrollArea *_columnScroll;
    QWidget *_column;
    TextLine *_error;
    TextLine *_sessionEnded;
    QWidget *_appleWaiting;
    SignInButton *_apple;
    SignInButton *_google;
    SignInButton *_revealEmail;
    QWidget *_emailForm;
    QLineEdit *_email;
    QLineEdit *_password;
    SignInButton *_submit;
};
