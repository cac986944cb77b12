// The online tests share one nginx (with its backend) and run with a main
// queue and private configuration and state folders. The server's
// certificate authority is trusted through the user default, never by
// turning verification off.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

#include "OnlineTest.h"
#include "online/SvHttp.h"
#include "platform/SvUserDefaults.h"

namespace {
std::unique_ptr<TestHttpsServer> sharedServer;
}

TestHttpsServer &server()
{
    return *sharedServer;
}

int main(int argc, char **argv)
{
    QTemporaryDir home;
    setenv("HOME", (home.path() + "/home").toUtf8().constData(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8().constData(), 1);
    setenv("XDG_STATE_HOME", (home.path() + "/state").toUtf8().constData(), 1);
    setenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8().constData(), 1);
    setenv("TMPDIR", (home.path()).toUtf8().constData(), 1);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    sharedServer = std::make_unique<TestHttpsServer>();
    SvUserDefaults::setValue(SvHttp::kTrustedCaFileKey, sharedServer->caFile());
    int result = RUN_ALL_TESTS();
    sharedServer.reset();
    return result;
}
