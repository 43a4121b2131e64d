// The scripts' web requests: forms, headers, the bytes and text of a
// response, disposal and cached bundle downloads.
#include "CoreApiTestSupport.h"
#include "tests/support/HandFedWWW.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/MainQueue.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestHost.h"
#include "files/CacheManager.h"
#include "files/WWWCached.h"
#include "platform/ios/Host.h"
#include "scriptapi/net/WWW.h"

namespace QE = QuarnEngine;
using sat::Raised;
using sat::Str;
using sat::Text;
using Server = LoopbackHttpServer;

namespace
{
// Runs each test against a started host with its own temporary folder. The folder is a member, so
// it exists before SetUp and outlives the shutdown in TearDown.
class WebApiTest : public sat::CoreApiTest
{
protected:
    void SetUp() override
    {
        CoreApiTest::SetUp();
        ASSERT_NE(ios::Host::Start(VirtualTimeHostOptions(m_Folder), &m_Error), nullptr) << m_Error;
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the host stops before the base fixture that was set up ahead of
        // it.
        ios::Host::Shutdown();
        CoreApiTest::TearDown();
    }

    template<class Condition>
    static bool Pump(Condition done)
    {
        return PumpMainQueueUntil(done);
    }

    // Allocates the object without running a constructor, so that a test can pick Constructor,
    // ConstructorWithForm or InitWWW itself.
    static QE::WWW* NewWWW() { return static_cast<QE::WWW*>(mrt::ObjectNew(mrt::GetClass<QE::WWW>())); }
    static QE::WWW* Get(const std::string& url)
    {
        QE::WWW* www = NewWWW();
        www->Constructor(Str(url.c_str()));
        return www;
    }
    // Copies by length, so zero bytes inside the data survive, and gives a null array a text of
    // its own to tell it from an empty one.
    static std::string Bytes(mrt::ArrayOf<uint8_t>* bytes)
    {
        return bytes != nullptr ? std::string(reinterpret_cast<const char*>(bytes->Items()), size_t(bytes->Length()))
                                : "(null)";
    }

    TempFolder m_Folder;
    std::string m_Error;
};

QE::WWWForm* NewForm()
{
    QE::WWWForm* form = static_cast<QE::WWWForm*>(mrt::ObjectNew(mrt::GetClass<QE::WWWForm>()));
    form->Constructor();
    return form;
}

TEST_F(WebApiTest, FormFieldsEncodeAsTheirNamesAndValuesJoinedOnce)
{
    QE::WWWForm* form = NewForm();
    EXPECT_EQ(Bytes(form->get_data()), "") << "no fields, no bytes";
    form->AddField(Str("a b"), Str("x&y"));
    // A space turns into + and the & of the value into %26; left as it was, the & would read as
    // the start of another field.
    EXPECT_EQ(Bytes(form->get_data()), "a+b=x%26y");
    form->AddFieldInt(Str("n"), -5);
    form->AddField(Str("\xc3\xa9"), Str("\xc3\xa9="));
    // Names are escaped like values, and the = inside the last value becomes %3d, so the one that
    // separates name and value stays unambiguous.
    EXPECT_EQ(Bytes(form->get_data()), "a+b=x%26y&n=-5&%c3%a9=%c3%a9%3d");
    EXPECT_NE(form->get_data(), form->get_data()) << "a new array on every call";

    auto* raw = mrt::ArrayNewOf<uint8_t>(mrt::GetClass<uint8_t>(), 3);
    // The length of 3 leaves out the literal's terminator. A literal + has to become %2b because +
    // itself stands for a space.
    std::memcpy(raw->Items(), "%+ ", 3);
    EXPECT_EQ(Bytes(QE::WWWTranscoder::URLEncode(raw)), "%25%2b+");
}

// Header pairs cross as a flat array; a lone last key is dropped. A form
// posts its body with its content type.
TEST_F(WebApiTest, HeaderArraysAndFormsGoOutAsAsked)
{
    Server server([](const Server::Request&) { return Server::Response(); });
    QE::WWW* plain = NewWWW();
    // Three items make one full pair, X-One with 1, and a key without a value.
    auto* headers = mrt::ArrayNewOf<mrt::String*>(mrt::GetClass<mrt::String>(), 3);
    headers->Items()[0] = Str("X-One");
    headers->Items()[1] = Str("1");
    headers->Items()[2] = Str("X-Lone");
    plain->InitWWW(Str(server.URL("/h").c_str()), nullptr, headers);
    // Waiting here, before the form is posted, fixes the order in which the server records the two
    // requests, which the indexes below rely on.
    ASSERT_TRUE(Pump([&] { return plain->get_isDone(); }));

    QE::WWWForm* form = NewForm();
    form->AddField(Str("k"), Str("v w"));
    QE::WWW* posted = NewWWW();
    posted->ConstructorWithForm(Str(server.URL("/f").c_str()), form);
    ASSERT_TRUE(Pump([&] { return posted->get_isDone(); }));
    EXPECT_EQ(Raised([&] { NewWWW()->ConstructorWithForm(Str("http://x"), nullptr); }).first,
              "NullReferenceException");

    const std::vector<Server::Request> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Header("X-One"), "1");
    EXPECT_FALSE(requests[0].HasHeader("X-Lone"));
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].body, "k=v+w");
    EXPECT_EQ(requests[1].Header("Content-Type"), "application/x-www-form-urlencoded");
    plain->Dispose();
    posted->Dispose();
}

TEST_F(WebApiTest, BytesSizeAndTextFollowTheTransfer)
{
    // The latin answer quotes its charset and adds a further parameter, both of which the parser
    // must cope with. Other targets get five bytes split after the second, with a pause of 60 ms,
    // so that the test has a chance to look at a transfer that has begun but not ended.
    Server server([](const Server::Request& request) {
        Server::Response response;
        if (request.target == "/latin")
        {
            response.headers = {{"Content-Type", "text/plain; charset='ISO-8859-1'; x=y"}};
            response.body = "caf\xe9";
        }
        else
        {
            response.headers = {{"Content-Type", "text/plain"}};
            response.body = "caf\xc3\xa9";
            response.pieces = {2};
            response.pauseMilliseconds = 60;
        }
        return response;
    });
    QE::WWW* utf8 = Get(server.URL("/utf8"));
    // Completion also ends the wait, since a slow run may see the whole body at once; the checks
    // of the running state are then skipped.
    ASSERT_TRUE(Pump([&] { return utf8->get_progress() > 0.0f || utf8->get_isDone(); }));
    if (!utf8->get_isDone())
    {
        EXPECT_EQ(Bytes(utf8->get_bytes()), "") << "nothing while the transfer runs";
        EXPECT_EQ(utf8->get_size(), 0);
        // Text raises while the request runs, whereas the bytes are merely empty and the size is
        // 0.
        EXPECT_EQ(Raised([&] { utf8->get_text(); }).first, "QuarnException");
    }
    ASSERT_TRUE(Pump([&] { return utf8->get_isDone(); }));
    // The size counts bytes, not characters: three for "caf" and two for the accented letter.
    EXPECT_EQ(utf8->get_size(), 5);
    EXPECT_EQ(Bytes(utf8->get_bytes()), "caf\xc3\xa9");
    EXPECT_EQ(Text(utf8->get_text()), "caf\xc3\xa9");
    EXPECT_EQ(utf8->get_error(), nullptr);

    QE::WWW* latin = Get(server.URL("/latin"));
    ASSERT_TRUE(Pump([&] { return latin->get_isDone(); }));
    // The single byte E9 is one ISO-8859-1 character, which takes the two bytes C3 A9 in the UTF-8
    // that Text returns.
    EXPECT_EQ(Text(latin->get_text()), "caf\xc3\xa9") << "decoded as ISO-8859-1";
    utf8->Dispose();
    latin->Dispose();
}

TEST_F(WebApiTest, ADisposedRequestRaisesOnEveryUseAndDisposesOnce)
{
    QE::WWW* www = Get("http://127.0.0.1:1/never");
    // Disposing twice and finalizing afterwards must pass quietly; an exception from these calls
    // would fail the test, as nothing here catches it.
    www->Dispose();
    www->Dispose();
    www->Finalize();
    // Class and message are compared together, so a NullReferenceException from some other cause
    // would not match.
    const std::pair<std::string, std::string> disposed = {"NullReferenceException",
                                                          "WWW class has already been disposed."};
    EXPECT_EQ(Raised([&] { www->get_isDone(); }), disposed);
    EXPECT_EQ(Raised([&] { www->get_progress(); }), disposed);
    EXPECT_EQ(Raised([&] { www->get_error(); }), disposed);
    EXPECT_EQ(Raised([&] { www->get_bytes(); }), disposed);
    EXPECT_EQ(Raised([&] { www->get_size(); }), disposed);
    EXPECT_EQ(Raised([&] { www->get_assetBundle(); }), disposed);
    EXPECT_EQ(Raised([&] { www->get_responseHeaders(); }), disposed);
    EXPECT_EQ(Raised([&] { www->get_text(); }), disposed);
}

// A value's bytes follow the encoding given to the form; names are UTF-8.
TEST_F(WebApiTest, FormValuesTakeTheBytesOfTheirEncoding)
{
    QE::WWWForm* form = NewForm();
    form->AddField(Str("\xc3\xa9"), Str("\xc3\xa9"));
    form->AddFieldEncoded(Str("\xc3\xa9"), Str("\xc3\xa9"), mrt::corlib::Encoding::GetEncoding(Str("ISO-8859-1")));
    form->AddFieldEncoded(Str("a"), Str("\xc3\xa9"), QE::WWW::get_DefaultEncoding());
    // The same letter gives three different values: two bytes in UTF-8, the single byte e9 in
    // ISO-8859-1, and %3f in the default encoding, which is ASCII and replaces it with a question
    // mark.
    EXPECT_EQ(Bytes(form->get_data()), "%c3%a9=%c3%a9&%c3%a9=%e9&a=%3f");
    EXPECT_EQ(QE::WWW::get_DefaultEncoding(), mrt::corlib::Encoding::get_ASCII());
    EXPECT_EQ(Raised([&] { form->AddFieldEncoded(Str("b"), Str("c"), nullptr); }).first, "NullReferenceException");
    EXPECT_EQ(Bytes(form->get_data()), "%c3%a9=%c3%a9&%c3%a9=%e9&a=%3f") << "a failed call adds no field";

    QE::HeaderDictionary* headers = form->get_headers();
    ASSERT_EQ(headers->get_Count(), 1);
    EXPECT_EQ(Text(headers->KeyAt(0)), "Content-Type");
    EXPECT_EQ(Text(headers->ValueAt(0)), "application/x-www-form-urlencoded");
    EXPECT_NE(form->get_headers(), headers) << "a new dictionary on every call";
}

// Header texts, in the request's form ("Status: ...") or the wire's
// ("HTTP/1.1 ..."), become one entry per upper-cased name.
TEST_F(WebApiTest, HeaderTextsParseIntoNamesAndFlattenInOrder)
{
    struct Case
    {
        const char* text;
        std::vector<std::pair<std::string, std::string>> entries;
    };
    // In the first text the line without a separator is skipped, the later X-A replaces x-a, and
    // an empty value is kept. In the second, "A:b" is dropped because a separator is a colon
    // followed by a space, the later HTTP line does not replace the status already set, and "c: d"
    // stays whole because the split is made at the first separator.
    const Case cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nx-a: 1\r\nno separator\r\nX-A: 2\r\nEmpty: \r\n",
         {{"STATUS", "HTTP/1.1 200 OK"}, {"CONTENT-TYPE", "text/plain"}, {"X-A", "2"}, {"EMPTY", ""}}},
        {"Status: HTTP/1.1 404 Not Found\nA:b\nHTTP/1.1 500 x\nB: c: d", {{"STATUS", "HTTP/1.1 404 Not Found"}, {"B", "c: d"}}},
        {"", {}},
    };
    for (const Case& c : cases)
    {
        QE::HeaderDictionary* headers = QE::WWW::ParseHTTPHeaderString(Str(c.text));
        std::vector<std::pair<std::string, std::string>> entries;
        for (int32_t i = 0; i < headers->get_Count(); ++i)
            entries.emplace_back(Text(headers->KeyAt(i)), Text(headers->ValueAt(i)));
        EXPECT_EQ(entries, c.entries) << c.text;
    }
    // Null is refused, unlike the empty text above, which gives an empty dictionary.
    EXPECT_EQ(Raised([] { QE::WWW::ParseHTTPHeaderString(nullptr); }).first, "ArgumentException");

    EXPECT_EQ(QE::WWW::FlattenedHeadersFrom(nullptr), nullptr);
    // The keys are deliberately out of sorted order, so the flat array can match only if it keeps
    // the order of insertion.
    QE::HeaderDictionary* headers = QE::WWW::ParseHTTPHeaderString(Str("K9: 9\nK1: 1\nK5: 5\nK3: 3\nK7: 7\nK2: 2"));
    mrt::ArrayOf<mrt::String*>* flat = QE::WWW::FlattenedHeadersFrom(headers);
    std::string joined;
    for (int32_t i = 0; i < flat->Length(); ++i)
        joined += Text(flat->Items()[i]) + ",";
    EXPECT_EQ(joined, "K9,9,K1,1,K5,5,K3,3,K7,7,K2,2,");
}

// The response headers and the text wait for the end; the text follows the
// Content-Type's charset, UTF-8 when there is none or it is unknown (logged).
TEST_F(WebApiTest, ResponseHeadersAndTextWaitForTheEndAndFollowTheCharset)
{
    // While this is in scope the test itself feeds the responses, so a request stays unfinished
    // until it is told otherwise. The casts of m_Ptr to HandFedWWW below depend on it.
    ScopedHandFedRequests handFed;
    QE::WWW* running = Get("http://host/running");
    // Caught by hand because the hresult is needed as well as the class name. If nothing is raised
    // it stays 0 and the check after the catch fails.
    int32_t hresult = 0;
    try
    {
        running->get_responseHeaders();
    }
    catch (const mrt::ManagedException& e)
    {
        EXPECT_STREQ(e.Get()->klass->name, "QuarnException");
        hresult = e.Get()->hresult;
    }
    EXPECT_EQ(uint32_t(hresult), 0x80004003u);
    EXPECT_EQ(Raised([&] { running->get_text(); }).first, "QuarnException");
    running->Dispose();

    struct Case
    {
        const char* contentType;
        const char* text;
        const char* logged;
    };
    // The second row accepts any case, spaces around the equals sign and padding inside the
    // quotes; as Latin-1 each of the two bytes of the accented letter becomes a character of its
    // own, hence four bytes in UTF-8. ASCII turns the same two bytes into two question marks. An
    // empty charset counts as unknown and is logged like koi8-r.
    const Case cases[] = {
        {"text/plain", "caf\xc3\xa9", nullptr},
        {"text/html; CHARSET = \" Latin1 \"", "caf\xc3\x83\xc2\xa9", nullptr},
        {"text/plain; charset=us-ascii", "caf??", nullptr},
        {"text/plain; charset=koi8-r", "caf\xc3\xa9", "Unsupported encoding: 'koi8-r'"},
        {"text/plain; charset=", "caf\xc3\xa9", "Unsupported encoding: ''"},
    };
    for (const Case& c : cases)
    {
        QE::WWW* www = Get("http://host/text");
        auto* request = static_cast<HandFedWWW*>(www->m_Ptr);
        const std::string headerText = std::string("Status: HTTP/1.1 200 OK\nContent-Type: ") + c.contentType + "\n";
        request->FeedResponse(5, headerText.c_str());
        // The body is the same five bytes in each case, so the differences in text come from the
        // charset alone. The final true ends the transfer, as the next check requires.
        request->FeedWebStream("caf\xc3\xa9", 5, true);
        ASSERT_TRUE(www->get_isDone());
        EXPECT_EQ(Text(www->get_responseHeaders()->ValueAt(0)), "HTTP/1.1 200 OK");
        // Cleared right before the text is read, so the count below covers messages from this one
        // decoding.
        scenetest::ClearLog();
        EXPECT_EQ(Text(www->get_text()), c.text) << c.contentType;
        if (c.logged != nullptr)
        {
            EXPECT_EQ(scenetest::CountLog(c.logged), 1) << c.contentType;
        }
        www->Dispose();
    }
}

// A request whose data may not be read refuses its bytes, finished or not.
TEST_F(WebApiTest, BytesOfARequestThatRefusesAccessRaiseASecurityException)
{
    // Behaves as a hand-fed request in all but its access policy, where 0 denies reading the data.
    struct Refusing : HandFedWWW
    {
        using HandFedWWW::HandFedWWW;
        int GetAccessPolicy() const override { return 0; }
    };
    WWW::RequestFactory* previous = WWW::SetRequestFactory([](const WWW::CreateArguments& arguments) -> WWW* {
        return QuarnNew<Refusing>(kMemNetwork, std::string(arguments.url), false, uint64_t(0), uint64_t(0),
                                  uint32_t(0));
    });
    QE::WWW* www = Get("http://host/refused");
    // The factory matters only while the request is being created. Restoring it at once means a
    // failing check further down cannot leave it in place for other tests.
    WWW::SetRequestFactory(previous);
    const std::pair<std::string, std::string> refused = {"SecurityException",
                                                         "No valid crossdomain policy available to allow access"};
    // Asked before data has arrived and again after the end: the refusal comes ahead of the
    // question whether the request is finished.
    EXPECT_EQ(Raised([&] { www->get_bytes(); }), refused);
    static_cast<HandFedWWW*>(www->m_Ptr)->FeedWebStream("abc", 3, true);
    EXPECT_EQ(Raised([&] { www->get_bytes(); }), refused);
    EXPECT_EQ(Raised([&] { www->get_text(); }), refused);
    www->Dispose();
}

TEST_F(WebApiTest, ACachedDownloadByVersionUsesTheVersionHashAndHandsNoBytes)
{
    // Static, because the factory lambda below captures nothing and could not reach ordinary
    // locals. Statics keep their contents between runs in one process, so they are cleared first.
    static std::vector<std::pair<uint64_t, uint64_t>> versions;
    static std::vector<uint32_t> crcs;
    versions.clear();
    crcs.clear();
    // Without a disk cache the download starts at once.
    GetCacheManager().Shutdown();
    WWW::RequestFactory* previous = WWW::SetRequestFactory([](const WWW::CreateArguments& arguments) -> WWW* {
        versions.emplace_back(arguments.versionLow, arguments.versionHigh);
        crcs.push_back(arguments.crc);
        return HandFedWWW::Factory(arguments);
    });
    QE::WWW* www = QE::WWW::LoadFromCacheOrDownload(Str("http://host/a.bundle"), 5);
    QE::WWW* byHash = QE::WWW::LoadFromCacheOrDownloadHash(Str("http://host/b.bundle"), QE::Hash128{1, 2, 3, 4}, 7);
    WWW::SetRequestFactory(previous);
    // Stops the test here if a download was not started, since the checks below index both
    // entries.
    ASSERT_EQ(versions.size(), 2u) << "no cache: downloaded at once";
    Hash128 expected;
    // A plain version number goes into the last of the four 32-bit words: version 5 is expected as
    // the words 0, 0, 0, 5.
    expected.hashData.u32[3] = 5;
    EXPECT_EQ(versions[0], std::make_pair(expected.hashData.u64[0], expected.hashData.u64[1]));
    // The call by version passes no checksum, which arrives as 0; the call by hash hands on its 7.
    EXPECT_EQ(crcs[0], 0u);
    const uint32_t words[4] = {1, 2, 3, 4};
    // An explicit hash keeps its words in the order given, unlike the version number, which fills
    // just the last one.
    std::memcpy(expected.hashData.u32, words, sizeof(words));
    EXPECT_EQ(versions[1], std::make_pair(expected.hashData.u64[0], expected.hashData.u64[1]));
    EXPECT_EQ(crcs[1], 7u);
    byHash->Dispose();
    scenetest::ClearLog();
    // Reading bytes from a cached download gives null and one log entry, not an exception as with
    // a refused or disposed request.
    EXPECT_EQ(www->get_bytes(), nullptr);
    EXPECT_EQ(scenetest::CountLog("WWWCached data can only be accessed using the assetBundle property!"), 1);
    www->Dispose();
    WaitForBundleCacheThread();
}
} // namespace
