#pragma once
// A WiFi scope's address with its credentials taken out. An address typed as
// "http://user:password@host:8196/" is kept as "http://host:8196/" and the user and password go
// where credentials belong, so no address that is shown, logged or printed carries them.

#include <QString>

struct TScopeAddress
{
    QString Url;
    QString User;
    QString Password;
};

// An address without user information comes back exactly as given.
TScopeAddress SplitScopeAddress(const QString& url);
