// The organisation commands against the fake service: the requests they
// send, how they read the records and every way a reply becomes an error.
#include "app/commands/org/org_commands.hpp"

#include "app/commands/auth/auth_commands.hpp"
#include "tests/app/auth/session_fixture.hpp"

namespace kalvex::commands {
namespace {

using kalvex::auth::secret_of;
using org::OrgApiError;

// Signs in as users of different roles and checks the organisation commands from both ends: the
// request that leaves and the JSON handed to the page. Ordinary replies come from the seeded
// service, while force() plants a chosen status and body for the next request to a path, which
// reaches cases the service would not produce itself. A command returns either a value or an
// OrgApiError, and error_of() turns the latter into text so that message and code are compared
// together. Sign-in has to come first, since a command without a held token ends before sending.
constexpr std::string_view kPassword = "Dogru-Sifre-1";
const std::string kMembers = "/api/client/organizations/org-1/members";

class Organisations : public kalvex::auth::SignedInFlows {
 protected:
  // The owner belongs to both organisations, the other two users only to org-1. That makes org-2
  // the organisation that exists but is closed to the administrator.
  void SetUp() override {
    SignedInFlows::SetUp();
    fake_->seed(
        {{"users",
          {{{"email", "sahip@example.com"}, {"password", kPassword}, {"first_name", "Selin"}},
           {{"email", "yonetici@example.com"}, {"password", kPassword}},
           {{"email", "uye@example.com"}, {"password", kPassword}}}},
         {"orgs",
          {{{"id", "org-1"},
            {"name", "Kaya Hukuk"},
            {"members",
             {{{"email", "sahip@example.com"}, {"role", "OWNER"}},
              {{"email", "yonetici@example.com"}, {"role", "ADMIN"}},
              {{"email", "uye@example.com"}, {"role", "MEMBER"}}}}},
           {{"id", "org-2"},
            {"name", "Kaya Danışmanlık"},
            {"members", {{{"email", "sahip@example.com"}, {"role", "OWNER"}}}}}}}});
  }
  // A failed ASSERT here returns from this helper only; the calling test is marked as failed but
  // carries on.
  void sign_in(const std::string& email) {
    ASSERT_TRUE(auth::auth_login(*manager_, email, secret_of(kPassword), false, false));
  }
  void force(std::string_view path, int status, std::string_view body) const {
    fake_->force({{"path", path}, {"status", status}, {"body", body}});
  }
  // The success text can never equal a JSON error, so an unexpected success shows up as a plain
  // mismatch.
  std::string error_of(const org::OrgReply& reply) const {
    return reply ? "<success>" : org::to_json(reply.error()).dump();
  }
};

std::string as_json(const OrgApiError& e) { return org::to_json(e).dump(); }

TEST_F(Organisations, OwnerAdminAndMemberSeeWhatTheirRoleAllows) {
  sign_in("sahip@example.com");
  const auto orgs = org::org_list(*manager_);
  ASSERT_TRUE(orgs.has_value()) << error_of(orgs);
  EXPECT_EQ(orgs->dump(),
            R"([{"id":"org-1","name":"Kaya Hukuk","role":"OWNER","member_count":3},)"
            R"({"id":"org-2","name":"Kaya Danışmanlık","role":"OWNER","member_count":1}])");
  const auto members = org::org_members(*manager_, "org-1");
  ASSERT_TRUE(members.has_value()) << error_of(members);
  // Selin has no last name in the seed, and the field is still present as null instead of being
  // left out.
  EXPECT_EQ((*members)[0].dump(),
            R"({"id":"m-org-1-0","role":"OWNER","user":{"id":"u-sahip@example.com",)"
            R"("email":"sahip@example.com","first_name":"Selin","last_name":null}})");

  // The address is passed on with its spaces and comes back with them, unlike registration, which
  // trims.
  const auto created = org::org_invite_create(*manager_, "org-1", " yeni@example.com ", true);
  ASSERT_TRUE(created.has_value()) << error_of(created);
  EXPECT_EQ((*created)["email"], " yeni@example.com ");
  EXPECT_EQ(org::org_invites(*manager_, "org-1")->size(), 1u);
  EXPECT_EQ(error_of(org::org_invite_create(*manager_, "org-1", "uye@example.com", true)),
            R"({"message_tr":"Bu kişi zaten organizasyon üyesi.",)"
            R"("code":"User is already a member of this organization"})");
  EXPECT_EQ(error_of(org::org_invite_create(*manager_, "org-1", "x@example.com", false)),
            R"({"message_tr":"Davet için aydınlatma onayı gereklidir.",)"
            R"("code":"INVITE_ACK_REQUIRED"})");
  ASSERT_TRUE(org::org_invite_revoke(*manager_, "org-1", (*created)["id"].get<std::string>()));
  EXPECT_TRUE(org::org_invites(*manager_, "org-1")->empty());

  // Each change of user starts from a fresh manager, so no token of the previous role can be used
  // by mistake.
  manager_ = new_manager();
  sign_in("yonetici@example.com");
  EXPECT_EQ((*org::org_list(*manager_))[0]["role"], "ADMIN");
  EXPECT_TRUE(org::org_invites(*manager_, "org-1").has_value());
  // Being outside an organisation reads as "not found", not as forbidden, even though org-2
  // exists.
  EXPECT_EQ(
      error_of(org::org_members(*manager_, "org-2")),
      R"({"message_tr":"Organizasyon bulunamadı veya erişiminiz yok.","code":"ORG_NOT_FOUND"})");

  manager_ = new_manager();
  sign_in("uye@example.com");
  // A plain member may list the members but not the invites, so the same role gives success here
  // and FORBIDDEN below.
  EXPECT_EQ(org::org_members(*manager_, "org-1")->size(), 3u);
  EXPECT_EQ(
      error_of(org::org_invites(*manager_, "org-1")),
      R"({"message_tr":"Bu işlem için organizasyon yöneticisi olmalısınız.","code":"FORBIDDEN"})");
}

TEST_F(Organisations, StatusesAndCodesBecomeTheirSentences) {
  struct Case {
    int status;
    std::string body;
    std::string expected;  // the error as the page gets it
  };
  const std::string generic = "İşlem tamamlanamadı. Lütfen tekrar deneyin.";
  // The expected text goes through the same to_json as the real error, so the table checks the
  // choice of sentence and code, not the JSON layout.
  const auto page = [](std::string_view message, std::optional<std::string> code) {
    return as_json({std::string(message), std::move(code)});
  };
  // Known codes can outrank the status: INSUFFICIENT_ROLE_TO_INVITE keeps its own sentence under
  // 404. The already-a-member text does so under 409 but not under 404. Codes match by exact case,
  // so invite_ack_required gets the general 403 sentence, yet is still passed on. A body that is
  // not JSON, repeats a key or has no string as its error gives no code. Under 401 the body is
  // ignored. A success status still needs a body that is one JSON document with an array in
  // "data"; anything else is malformed.
  const Case cases[] = {
      {403, R"({"error":"INVITE_NO_CONTACT"})",
       page("E-posta veya telefon girilmelidir.", "INVITE_NO_CONTACT")},
      {403, R"({"error":"INVITE_ACK_REQUIRED"})",
       page("Davet için aydınlatma onayı gereklidir.", "INVITE_ACK_REQUIRED")},
      {404, R"({"error":"INSUFFICIENT_ROLE_TO_INVITE"})",
       page("Bu role davet göndermek için organizasyon sahibi olmalısınız.",
            "INSUFFICIENT_ROLE_TO_INVITE")},
      {404, R"({"error":"User is already a member of this organization"})",
       page("Organizasyon bulunamadı veya erişiminiz yok.",
            "User is already a member of this organization")},
      {409, R"({"error":"User is already a member of this organization"})",
       page("Bu kişi zaten organizasyon üyesi.", "User is already a member of this organization")},
      {403, R"({"error":"invite_ack_required"})",
       page("Bu işlem için organizasyon yöneticisi olmalısınız.", "invite_ack_required")},
      {423, "",
       page("Hesap kurulumunuz tamamlanmadığı için organizasyon bilgileri "
            "görüntülenemiyor. Kurulumu " +
                std::string(build_settings::kAccountWebUrl) + " üzerinden tamamlayın.",
            std::nullopt)},
      {500, "<html>", page(generic, std::nullopt)},
      {500, "{}", page(generic, std::nullopt)},
      {500, R"({"error":null})", page(generic, std::nullopt)},
      {500, R"({"error":{"code":"X"}})", page(generic, std::nullopt)},
      {500, R"({"error":"A","error":"B"})", page(generic, std::nullopt)},
      {400, R"({"error":"NEW_CODE"})", page(generic, "NEW_CODE")},
      {401, R"({"error":"INVITE_NO_CONTACT"})", as_json(OrgApiError::session())},
      {200, "", as_json(OrgApiError::malformed())},
      {204, "", as_json(OrgApiError::malformed())},
      {200, R"({"items":[]})", as_json(OrgApiError::malformed())},
      {200, R"({"data":{}})", as_json(OrgApiError::malformed())},
      {200, R"({"data":[]} [])", as_json(OrgApiError::malformed())},
  };
  // One sign-in serves all rows. The rows after the 401 still expect malformed, which holds only
  // if that reply does not end the session.
  sign_in("sahip@example.com");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
    force(kMembers, c.status, c.body);
    EXPECT_EQ(error_of(org::org_members(*manager_, "org-1")), c.expected);
  }
  // Here the service could not be reached, so there is no status to put in the table and the
  // sentence is checked directly.
  EXPECT_EQ(as_json(OrgApiError::network()),
            R"({"message_tr":"Sunucuya ulaşılamadı. Bağlantınızı kontrol edin.","code":null})");
}

TEST_F(Organisations, RecordsAreReadWholeOrNotAtAll) {
  struct Case {
    std::string data;
    std::string expected;  // the first record for the page, or the error
  };
  const std::string malformed = as_json(OrgApiError::malformed());
  // The count may be spelled memberCount or member_count, but both at once are malformed even when
  // they agree. It may be null or absent; otherwise it must be a whole number from 0 that fits 32
  // unsigned bits, so 4294967296, one above the maximum 4294967295, is refused. Unknown fields
  // such as "extra" are ignored. One record without an id spoils the list, although the record
  // before it is good.
  const Case summaries[] = {
      {R"([{"id":"o","memberCount":3}])", R"({"id":"o","name":null,"role":null,"member_count":3})"},
      {R"([{"id":"o","member_count":null,"extra":1}])",
       R"({"id":"o","name":null,"role":null,"member_count":null})"},
      {R"([{"id":"o","member_count":3,"memberCount":3}])", malformed},
      {R"([{"id":"o","member_count":-1}])", malformed},
      {R"([{"id":"o","member_count":2.5}])", malformed},
      {R"([{"id":"o","member_count":4294967296}])", malformed},
      {R"([{"id":"o"},{"name":"no id"}])", malformed},
      {R"([{"id":"o","role":7}])", malformed},
  };
  // A missing user and a null user read the same. A user that is present needs an id, while its
  // other fields become null when absent.
  const Case members[] = {
      {R"([{"id":"m","user":null}])", R"({"id":"m","role":null,"user":null})"},
      {R"([{"id":"m"}])", R"({"id":"m","role":null,"user":null})"},
      {R"([{"id":"m","user":{"id":"u"}}])",
       R"({"id":"m","role":null,"user":{"id":"u","email":null,"first_name":null,"last_name":null}})"},
      {R"([{"id":"m"},{"role":"MEMBER"}])", malformed},
      {R"([{"id":"m","user":{"email":"a@b.c"}}])", malformed},
  };
  sign_in("sahip@example.com");
  // The command is passed as a callable because it must run after the reply for its row has been
  // planted, once per row.
  const auto check = [&](std::span<const Case> cases, std::string_view path, auto call) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.data);
      force(path, 200, R"({"data":)" + c.data + "}");
      const org::OrgReply got = call();
      // The first record is indexed only on success; on failure the error text takes its place in
      // the comparison.
      EXPECT_EQ(got ? (*got)[0].dump() : error_of(got), c.expected);
    }
  };
  check(summaries, "/api/client/organizations", [&] { return org::org_list(*manager_); });
  check(members, kMembers, [&] { return org::org_members(*manager_, "org-1"); });

  // An empty list is a valid answer and must not be mistaken for a malformed one.
  force("/api/client/organizations/org-1/invites", 200, R"({"data":[]})");
  EXPECT_EQ(org::org_invites(*manager_, "org-1")->dump(), "[]");
  // Revoking goes by the status alone, so a body that is not JSON does no harm with 200 or 204.
  for (const int status : {200, 204}) {
    force("/api/client/organizations/org-1/invites/i-1", status, "not json");
    EXPECT_TRUE(org::org_invite_revoke(*manager_, "org-1", "i-1")->is_null());
  }
}

TEST_F(Organisations, RequestsCarryTheirHeadersBodiesAndOneSegmentPerId) {
  sign_in("sahip@example.com");
  const std::string bearer = "Bearer " + std::string(manager_->access_token()->view());
  // The login has been recorded too; clearing it lets the indexes below start at the first
  // organisation command.
  fake_->peer().clear_requests().value();
  (void)org::org_list(*manager_);
  (void)org::org_members(*manager_, "a/b c");
  (void)org::org_invite_create(*manager_, "org-1", "  boşluk@example.com ", false);
  (void)org::org_invite_revoke(*manager_, "org-1", "i/../x");
  // The results of the four calls were dropped on purpose: some of the ids do not exist, and what
  // counts here is what was sent.
  const auto requests = fake_->requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].path, "/api/client/organizations");
  // Listing concerns no single organisation, so there is no id to put into the header.
  EXPECT_FALSE(requests[0].headers.contains("x-workspace-id"));
  // The id is escaped in the path, "/" as %2F and the space as %20, but travels unescaped in the
  // header.
  EXPECT_EQ(requests[1].path, "/api/client/organizations/a%2Fb%20c/members");
  EXPECT_EQ(requests[1].headers.at("x-workspace-id"), "a/b c");
  EXPECT_EQ(requests[2].method, "POST");
  // A missing acknowledgement is sent as false and not stopped locally; refusing it is the
  // service's part.
  EXPECT_EQ(std::string(as_text(requests[2].body)),
            R"({"acknowledged":false,"email":"  boşluk@example.com ","role":"MEMBER"})");
  EXPECT_EQ(requests[2].headers.at("content-type"), "application/json");
  EXPECT_EQ(requests[3].method, "DELETE");
  // With its slashes escaped, "i/../x" stays one segment, so the dots cannot climb to another
  // path.
  EXPECT_EQ(requests[3].path, "/api/client/organizations/org-1/invites/i%2F..%2Fx");
  // The DELETE has no body, so it must not announce a content type.
  EXPECT_FALSE(requests[3].headers.contains("content-type"));
  for (const auto& request : requests) {
    EXPECT_EQ(request.headers.at("authorization"), bearer);
    EXPECT_EQ(request.headers.at("user-agent"), "kalvex-vivu-vevar/0.3.2");
  }

  // Ids that would not stay one segment, or split a header, leave no request.
  const std::string network = as_json(OrgApiError::network());
  // The last id is built with an explicit length of 3, because a plain literal would end at the
  // zero byte and test just "o".
  for (const std::string& id :
       std::vector<std::string>{"", ".", "..", "org-1\r\nX-Evil: 1", std::string("o\0x", 3)}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(error_of(org::org_invites(*manager_, id)), network);
  }
  // The invite id is the last segment of its path, so an empty or dot id there could address the
  // invite list or its parent instead.
  for (const std::string id : {"", ".", ".."}) {
    EXPECT_EQ(error_of(org::org_invite_revoke(*manager_, "org-1", id)), network);
  }
  // Still the four requests from above: every refused id ended as a network error without anything
  // being sent.
  EXPECT_EQ(fake_->requests().size(), 4u);
}

TEST_F(Organisations, TheTokenIsUsedAsHeldAndAStallEndsAtTheLimit) {
  // Nobody has signed in yet, so the command reports the session error without a request.
  EXPECT_EQ(error_of(org::org_list(*manager_)), as_json(OrgApiError::session()));
  EXPECT_TRUE(fake_->requests().empty());

  sign_in("sahip@example.com");
  // Copied into a string because the view refers to the manager's token, which a later change
  // could replace.
  const std::string held(manager_->access_token()->view());
  // The forced 401 answers one request. The command reports it without refreshing or dropping the
  // token, and the next call succeeds with the same one.
  force("/api/client/organizations", 401, "");
  EXPECT_EQ(error_of(org::org_list(*manager_)), as_json(OrgApiError::session()));
  EXPECT_EQ(std::string(manager_->access_token()->view()), held);
  EXPECT_TRUE(org::org_list(*manager_).has_value());
  const auto requests = fake_->requests();
  EXPECT_EQ(requests.back().headers.at("authorization"), "Bearer " + held);
  EXPECT_EQ(fake_->count("/api/v2/auth/refresh"), 0);

  // The limit is well below the 3000 ms delays used next, so the command has to give up on its own
  // before the service continues.
  const auto limit = std::chrono::milliseconds(800);
  fake_->force({{"path", "/api/client/organizations"},
                {"delay_ms", 3000},
                {"status", 200},
                {"body", R"({"data":[]})"}});
  EXPECT_EQ(error_of(org::org_list(*manager_, limit)), as_json(OrgApiError::network()));
  // Here the status arrives in time and only the body stalls, so the limit leaves an incomplete
  // reply and the error is malformed. In the case above nothing had arrived, which makes it a
  // network error.
  fake_->force({{"path", "/api/client/organizations"},
                {"stall_body_ms", 3000},
                {"status", 200},
                {"body", R"({"data":[{"id":"org-1","name":"Kaya Hukuk"}]})"}});
  EXPECT_EQ(error_of(org::org_list(*manager_, limit)), as_json(OrgApiError::malformed()));
}

}  // namespace
}  // namespace kalvex::commands
