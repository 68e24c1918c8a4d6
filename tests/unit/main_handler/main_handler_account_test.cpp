/*
 * Tests MainHandler's account rows against AccountTest's scripted server and keyring. Each test
 * signs in first, scripts the server's answers, calls the rows through MainHandlerFixture, and
 * checks the answer, the login state and what remains in the keyring.
 */
#include "app/startup/app_state.h"
#include "support/main_handler_fixture.h"
#include "unit/account/account_fixture.h"

using platform::Value;
using platform::ValueMap;

namespace {

class MainHandlerAccountTest : public AccountTest
{
protected:
    testsupport::MainHandlerFixture main;
};

}

TEST_F(MainHandlerAccountTest, RefreshUserInfoFetchesThenAnswersTheAccount)
{
    // The numbers are seconds: 3600 is one hour and 86400 * 30 is thirty days.
    signIn("access-1", 3600, "refresh-1", 86400 * 30);
    server.on("GET", "/api/v1/auth/user",
              fakes::ScriptedResponse::json(200, json({{"email", "ana@example.com"},
                                                       {"first_name", "Ana"},
                                                       {"max_credits", 100},
                                                       {"available_credits", 40},
                                                       {"next_billing_date", 1767225600}})));
    // The server's snake_case fields come back under camelCase keys, and whole numbers as qint64.
    const ValueMap account = main.call("refreshUserInfo").toMap();
    EXPECT_EQ(account.value("isLoggedIn"), true);
    EXPECT_EQ(account.value("email"), QString("ana@example.com"));
    EXPECT_EQ(account.value("availableCredits"), qint64(40));
    EXPECT_EQ(account.value("nextBillingDate"), qint64(1767225600));
    // A field the server leaves out stays null in the answer.
    EXPECT_FALSE(account.value("lastName").isValid());
    // getCredits answers from the account just fetched, with no second request scripted.
    EXPECT_EQ(main.call("getCredits"), (ValueMap{{"maxCredits", qint64(100)}, {"availableCredits", qint64(40)}}));

    server.on("GET", "/api/v1/auth/user", fakes::ScriptedResponse::json(500, "{}"));
    // A failed fetch answers null, not an error map.
    EXPECT_FALSE(main.call("refreshUserInfo").isValid());
}

TEST_F(MainHandlerAccountTest, DeletingTheAccountLeavesNothingInTheKeyring)
{
    signIn("access-1", 3600, "refresh-1", 86400 * 30);
    AppState::isLoggedIn = true;
    server.on("DELETE", "/api/v1/auth/user", fakes::ScriptedResponse::json(200, json({{"detail", "deleted"}})));
    // The revoke endpoint is scripted too, for the refresh token that the deletion gives up.
    server.on("POST", "/api/v1/auth/user/refresh_token_revoke/", fakes::ScriptedResponse::json(200, "{}"));

    const ValueMap answer = main.call("deleteAccount").toMap();
    EXPECT_EQ(answer.value("success"), true);
    // The answer carries the server's JSON body as a map.
    EXPECT_EQ(answer.value("response"), (ValueMap{{"detail", "deleted"}}));
    EXPECT_FALSE(AppState::isLoggedIn);
    // Nothing of the sign-in stays in the keyring after the deletion.
    EXPECT_TRUE(keyring->items().isEmpty());
    EXPECT_EQ(main.call("checkLoginStatus").toMap().value("isLoggedIn"), false);
}

TEST_F(MainHandlerAccountTest, AFailedDeletionIsAnsweredWithItsTextAndKeepsTheSignIn)
{
    signIn("access-1", 3600, "refresh-1", 86400 * 30);
    AppState::isLoggedIn = true;
    server.on("DELETE", "/api/v1/auth/user", fakes::ScriptedResponse::json(500, json({{"detail", "boom"}})));

    const ValueMap answer = main.call("deleteAccount").toMap();
    EXPECT_EQ(answer.value("success"), false);
    EXPECT_FALSE(answer.value("error").toString().isEmpty());
    // The error text must not carry the access token.
    EXPECT_FALSE(answer.value("error").toString().contains("access-1"));
    EXPECT_TRUE(AppState::isLoggedIn);
    // A failed deletion leaves the stored tokens in place.
    EXPECT_FALSE(keyring->items().isEmpty());
}
