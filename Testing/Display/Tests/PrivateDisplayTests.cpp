// The X server RunUnderXvfb.sh gives a test program admits the program and refuses every other client, so
// that no process of the machine can join the server and stall the tests on it. CTest runs the program under
// the script.
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

class PrivateDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        display_ = std::getenv("DISPLAY");
        ASSERT_NE(display_, nullptr);
    }

    // True when the server accepts a client that presents this authorization (none when name is empty).
    bool Admits(const char* name, const std::string& data) const
    {
        xcb_auth_info_t auth{static_cast<int>(std::strlen(name)), const_cast<char*>(name),
                             static_cast<int>(data.size()), const_cast<char*>(data.data())};
        xcb_connection_t* connection = xcb_connect_to_display_with_auth_info(display_, &auth, nullptr);
        const bool admitted = xcb_connection_has_error(connection) == 0;
        xcb_disconnect(connection);
        return admitted;
    }

    const char* display_ = nullptr;
};

TEST_F(PrivateDisplayTest, TheProgramIsAdmittedThroughItsAuthorityFile)
{
    xcb_connection_t* connection = xcb_connect(display_, nullptr);
    EXPECT_EQ(xcb_connection_has_error(connection), 0);
    xcb_disconnect(connection);
}

TEST_F(PrivateDisplayTest, ClientsWithoutTheCookieAreRefused)
{
    EXPECT_FALSE(Admits("", ""));
    EXPECT_FALSE(Admits("MIT-MAGIC-COOKIE-1", std::string(16, '\0')));
    EXPECT_FALSE(Admits("MIT-MAGIC-COOKIE-1", "short"));
}

} // namespace
