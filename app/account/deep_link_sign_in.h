#pragma once

#include <QMetaObject>

// Listens to incoming app links outside a browser sign-in and only records them:
// a sign-in completes through its own session.
class OAuthDeepLinkLogin
{
public:
    void initialize();
    void dispose();

    ~OAuthDeepLinkLogin() { dispose(); }

private:
    QMetaObject::Connection m_subscription;
};
