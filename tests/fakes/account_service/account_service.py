#!/usr/bin/env python3
"""A fake of the account service's REST API for tests, over loopback HTTPS.

It keeps real state and enforces it: passwords; one-time-code challenges with
an expiry, an attempt limit (then 423) and a resend cooldown (429 with
retry_after_seconds); expiring access tokens; rotating refresh tokens (a used
one is refused and revokes its whole family); trusted-device tokens issued on
a verified second factor when the login asked to remember the device;
accounts whose setup is still required; registration with a phone code and
change of phone; setup/complete refusing a seeded number of times; logout and
device revocation; step-up codes (cooldown, attempt limit, expiry) whose
single-use, expiring tokens allow a longer desktop_session_days; organisations
with OWNER, ADMIN and MEMBER roles, their members and invitations, checking
that X-Workspace-Id names the organisation of the path.

Control endpoints (never journalled):
  POST /__reset                 forget everything
  POST /__seed {"users":[...], "orgs":[...]}
                                add users (see seed_user for the keys) and
                                organisations {"id", "name", "members":
                                [{"email", "role"}], "invites": [...]}
  GET  /__requests              the journal (method, path, headers, body)
  POST /__requests/clear
  GET  /__counts                {path: number of requests}
  GET  /__codes                 every code sent, oldest first
  GET  /__tokens                issued refresh, access and device tokens
  POST /__force {"path", "status", "body", "content_type", "delay_ms", "drop",
                 "stall_body_ms"}
                                the next request to that path gets this answer
                                (several queue up); without status the real
                                answer follows the delay; stall_body_ms sends
                                half the body and then waits
  POST /__expire_tokens         every access token expires now
  POST /__clock {"advance_seconds": n}
  POST /__rfc3161 {"mode"}      how the timestamp proxy answers from now on:
                                "token" (a bare token, the default),
                                "response", "response-status-1",
                                "response-status-2" (whole TimeStampResps),
                                "other-digest" (a token over other data)

The timestamp proxy (POST /api/v2/auth/rfc3161 {"hash"}, bearer token)
answers with `openssl ts -reply` over the --pki folder's tsa certificate.
"""

import base64
import json
import os
import secrets
import sys
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "peers"))
import loopback  # noqa: E402
import tsa_front  # noqa: E402

CHALLENGE_SECONDS = 300
ATTEMPT_LIMIT = 3
RESEND_COOLDOWN = 30
ACCESS_SECONDS = 900
DEVICE_DAYS = 30
STEP_UP_SECONDS = 300
STEP_UP_COOLDOWN = 60
ORGS_PATH = "/api/client/organizations"


class Refusal(Exception):
    def __init__(self, status, body=None):
        super().__init__(status)
        self.status = status
        self.body = body if body is not None else {}


def new_token(kind):
    return "%s-%s" % (kind, secrets.token_urlsafe(18))


def new_code():
    return "%06d" % secrets.randbelow(1000000)


class State:
    def __init__(self):
        self.lock = threading.Lock()
        self.reset()

    def reset(self):
        self.offset = 0.0
        self.users = {}
        self.challenges = {}
        self.access = {}
        self.refresh = {}
        self.revoked_families = set()
        self.devices = {}
        self.step_ups = {}
        self.step_up_codes = {}
        self.orgs = {}
        self.codes = []
        self.counts = {}
        self.forced = {}
        self.rfc3161_mode = "token"
        self.direct_registration = False
        self.registration_setup_refusals = 0

    def now(self):
        return time.time() + self.offset

    def iso(self, t):
        return time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(t))

    # Users -------------------------------------------------------------

    def seed_user(self, spec):
        email = spec["email"].lower()
        self.users[email] = {
            "email": spec["email"],
            "password": spec["password"],
            "first_name": spec.get("first_name"),
            "last_name": spec.get("last_name"),
            "phone": spec.get("phone", "+905551234567"),
            "mfa": spec.get("mfa", False),
            "methods": spec.get("methods", ["phone_otp", "totp"]),
            "setup_required": spec.get("setup_required", False),
            "setup_refusals": spec.get("setup_refusals", 0),
            "is_admin": spec.get("is_admin", False),
            "organizations": spec.get("organizations", []),
            "desktop_session_days": spec.get("desktop_session_days", 7),
            "marketing_consent": None,
        }

    def masked(self, phone):
        return phone[:4] + "*" * max(0, len(phone) - 6) + phone[-2:] if phone else None

    # Tokens ------------------------------------------------------------

    def issue_pair(self, email, family=None, device=False):
        access = new_token("access")
        refresh = new_token("refresh")
        self.access[access] = {"email": email, "expires": self.now() + ACCESS_SECONDS}
        self.refresh[refresh] = {"email": email, "family": family or new_token("family"),
                                 "used": False, "issued": self.now()}
        pair = {"access_token": access, "refresh_token": refresh}
        if device:
            token = new_token("device")
            self.devices[token] = {"email": email, "revoked": False,
                                   "expires": self.now() + DEVICE_DAYS * 86400}
            pair["device_token"] = token
        return pair

    def user_of_bearer(self, headers):
        value = headers.get("Authorization", "")
        token = value[len("Bearer "):] if value.startswith("Bearer ") else ""
        entry = self.access.get(token)
        if entry is None or entry["expires"] <= self.now():
            raise Refusal(401, {"error": "SESSION_EXPIRED"})
        return self.users[entry["email"]]

    def trusted_device(self, token, email):
        entry = self.devices.get(token or "")
        return entry is not None and not entry["revoked"] and entry["email"] == email \
            and entry["expires"] > self.now()

    # Challenges --------------------------------------------------------

    def open_challenge(self, email, purpose, phone, remember_device=False):
        token = new_token("challenge")
        self.challenges[token] = {"email": email, "purpose": purpose, "phone": phone,
                                  "expires": self.now() + CHALLENGE_SECONDS, "attempts": 0,
                                  "remember_device": remember_device, "code": None, "sent": 0}
        self.send_code(token)
        return token

    def send_code(self, token):
        challenge = self.challenges[token]
        challenge["code"] = new_code()
        challenge["sent"] = self.now()
        self.codes.append({"email": challenge["email"], "phone": challenge["phone"],
                           "purpose": challenge["purpose"], "code": challenge["code"]})

    def live_challenge(self, token):
        challenge = self.challenges.get(token or "")
        if challenge is None or challenge["expires"] <= self.now():
            raise Refusal(410, {"error": "CHALLENGE_EXPIRED"})
        return challenge

    def challenge_reply(self, token, extra=None):
        challenge = self.challenges[token]
        reply = {"challenge_token": token, "masked_phone": self.masked(challenge["phone"]),
                 "expires_at": self.iso(challenge["expires"])}
        reply.update(extra or {})
        return reply

    # Endpoints ---------------------------------------------------------

    def login(self, body, headers):
        email = str(body.get("email", "")).strip().lower()
        user = self.users.get(email)
        if user is None or user["password"] != body.get("password"):
            raise Refusal(401, {"error": "INVALID_CREDENTIALS"})
        if user["mfa"] and not self.trusted_device(body.get("device_token"), email):
            token = self.open_challenge(email, "login", user["phone"],
                                        bool(body.get("remember_device")))
            return 200, self.challenge_reply(token, {"methods": user["methods"]})
        pair = self.issue_pair(email)
        if user["setup_required"]:
            pair["setup_required"] = True
        return 200, pair

    def verify_2fa(self, body, headers):
        token = body.get("challenge_token")
        challenge = self.live_challenge(token)
        if challenge["attempts"] >= ATTEMPT_LIMIT:
            raise Refusal(423, {"error": "TOO_MANY_ATTEMPTS"})
        if body.get("otp") != challenge["code"]:
            challenge["attempts"] += 1
            if challenge["attempts"] >= ATTEMPT_LIMIT:
                raise Refusal(423, {"error": "TOO_MANY_ATTEMPTS"})
            raise Refusal(401, {"error": "INVALID_CODE"})
        del self.challenges[token]
        email = challenge["email"]
        if challenge["purpose"] == "register":
            self.users[email]["registered"] = True
            return 200, self.issue_pair(email)
        return 200, self.issue_pair(email, device=challenge["remember_device"])

    def resend(self, body, headers):
        token = body.get("challenge_token")
        challenge = self.live_challenge(token)
        waited = self.now() - challenge["sent"]
        if waited < RESEND_COOLDOWN:
            raise Refusal(429, {"code": "RESEND_TOO_SOON",
                                "retry_after_seconds": int(RESEND_COOLDOWN - waited + 0.999)})
        self.send_code(token)
        return 200, {"masked_phone": self.masked(challenge["phone"]),
                     "retry_after_seconds": RESEND_COOLDOWN}

    def register(self, body, headers):
        email = str(body.get("email", "")).lower()
        phone = str(body.get("phone", ""))
        if email in self.users:
            raise Refusal(409, {"error": "EMAIL_ALREADY_EXISTS"})
        if any(u["phone"] == phone for u in self.users.values()):
            raise Refusal(409, {"error": "PHONE_ALREADY_EXISTS"})
        if not (phone.startswith("+") and phone[1:].isdigit() and len(phone) >= 11):
            raise Refusal(400, {"code": "INVALID_PHONE"})
        password = str(body.get("password", ""))
        if len(password) < 10:
            raise Refusal(422, {"error": "PASSWORD_TOO_SHORT",
                                "message": "Şifre en az 10 karakter olmalı."})
        self.seed_user({"email": body["email"], "password": password,
                        "first_name": body.get("first_name"), "last_name": body.get("last_name"),
                        "phone": phone, "setup_required": True,
                        "setup_refusals": self.registration_setup_refusals})
        if self.direct_registration:
            return 200, self.issue_pair(email)
        token = self.open_challenge(email, "register", phone)
        return 200, self.challenge_reply(token, {"purpose": "register"})

    def change_phone(self, body, headers):
        old = body.get("challenge_token")
        challenge = self.live_challenge(old)
        if challenge["purpose"] != "register":
            raise Refusal(403, {"error": "INVALID_PURPOSE"})
        phone = str(body.get("phone", ""))
        if not (phone.startswith("+") and phone[1:].isdigit() and len(phone) >= 11):
            raise Refusal(400, {"error": "INVALID_PHONE"})
        del self.challenges[old]
        self.users[challenge["email"]]["phone"] = phone
        token = self.open_challenge(challenge["email"], "register", phone)
        return 200, self.challenge_reply(token, {"purpose": "register"})

    def complete_setup(self, body, headers):
        user = self.user_of_bearer(headers)
        if user["setup_refusals"] > 0:
            user["setup_refusals"] -= 1
            raise Refusal(409, {"error": "SETUP_NOT_READY"})
        user["setup_required"] = False
        return 200, self.issue_pair(user["email"].lower())

    def refresh_tokens(self, body, headers):
        entry = self.refresh.get(body.get("refresh_token") or "")
        if entry is None or entry["family"] in self.revoked_families:
            raise Refusal(401, {"error": "INVALID_TOKEN"})
        if entry["used"]:
            self.revoked_families.add(entry["family"])
            raise Refusal(401, {"error": "TOKEN_REUSED"})
        entry["used"] = True
        return 200, self.issue_pair(entry["email"], family=entry["family"])

    def me(self, body, headers):
        user = self.user_of_bearer(headers)
        return 200, {"email": user["email"], "first_name": user["first_name"],
                     "last_name": user["last_name"], "is_admin": user["is_admin"],
                     "organizations": user["organizations"]}

    def preferences(self, body, headers):
        user = self.user_of_bearer(headers)
        if not isinstance(body.get("marketing_consent"), bool):
            raise Refusal(400, {"error": "MISSING_PARAMS"})
        user["marketing_consent"] = body["marketing_consent"]
        return 204, None

    def logout(self, body, headers):
        entry = self.refresh.get(body.get("refresh_token") or "")
        if entry is not None:
            self.revoked_families.add(entry["family"])
        device = self.devices.get(body.get("device_token") or "")
        if device is not None:
            device["revoked"] = True
        return 200, {}

    def device_revoke(self, body, headers):
        user = self.user_of_bearer(headers)
        device = self.devices.get(body.get("device_token") or "")
        if device is None or device["email"] != user["email"].lower() or device["revoked"]:
            return 200, {"revoked": False}
        device["revoked"] = True
        return 200, {"revoked": True}

    def device_status(self, body, headers):
        user = self.user_of_bearer(headers)
        token = body.get("device_token")
        trusted = self.trusted_device(token, user["email"].lower())
        device = self.devices.get(token or "")
        return 200, {"trusted": trusted,
                     "expires_at": self.iso(device["expires"]) if trusted else None,
                     "device_id": token[-8:] if trusted else None}

    def step_up_init(self, body, headers):
        user = self.user_of_bearer(headers)
        email = user["email"].lower()
        if body.get("method") != "phone_otp":
            raise Refusal(400, {"error": "UNKNOWN_METHOD"})
        previous = self.step_up_codes.get(email)
        if previous is not None:
            waited = self.now() - previous["sent"]
            if waited < STEP_UP_COOLDOWN:
                raise Refusal(429, {"error": "RESEND_TOO_SOON",
                                    "retry_after_seconds": int(STEP_UP_COOLDOWN - waited + 0.999)})
        code = new_code()
        self.step_up_codes[email] = {"code": code, "sent": self.now(), "attempts": 0,
                                     "expires": self.now() + STEP_UP_SECONDS}
        self.codes.append({"email": email, "phone": user["phone"], "purpose": "step_up",
                           "code": code})
        return 200, {"method": "phone_otp", "masked_phone": self.masked(user["phone"])}

    def step_up_verify(self, body, headers):
        user = self.user_of_bearer(headers)
        email = user["email"].lower()
        pending = self.step_up_codes.get(email)
        if pending is None or not isinstance(body.get("code"), str):
            raise Refusal(400, {"error": "MISSING_PARAMS"})
        if pending["expires"] <= self.now():
            raise Refusal(410, {"error": "OTP_EXPIRED"})
        if pending["attempts"] >= ATTEMPT_LIMIT:
            raise Refusal(429, {"error": "TOO_MANY_ATTEMPTS"})
        if body["code"] != pending["code"]:
            pending["attempts"] += 1
            raise Refusal(401, {"error": "INVALID_CODE"})
        del self.step_up_codes[email]
        token = new_token("stepup")
        self.step_ups[token] = {"email": email, "expires": self.now() + STEP_UP_SECONDS}
        return 200, {"step_up_token": token}

    def security_preferences(self, body, headers, method):
        user = self.user_of_bearer(headers)
        if method == "PATCH":
            days = body.get("desktop_session_days")
            if not isinstance(days, int) or isinstance(days, bool) or not 1 <= days <= 90:
                raise Refusal(400, {"error": "INVALID_SESSION_DAYS"})
            if days > user["desktop_session_days"]:
                step_up = self.step_ups.pop(headers.get("X-Step-Up-Token", ""), None)
                if step_up is None or step_up["email"] != user["email"].lower() \
                        or step_up["expires"] <= self.now():
                    raise Refusal(403, {"error": "STEP_UP_REQUIRED"})
            user["desktop_session_days"] = days
        return 200, {"desktop_session_days": user["desktop_session_days"], "trusted_device": None}


class Organizations:
    """The organisation endpoints under ORGS_PATH, over State's users."""

    def __init__(self, state):
        self.state = state

    def seed(self, org):
        self.state.orgs[org["id"]] = {
            "id": org["id"], "name": org.get("name"),
            "members": [{"id": "m-%s-%d" % (org["id"], i), "email": m["email"].lower(),
                         "role": m["role"]} for i, m in enumerate(org.get("members", []))],
            "invites": list(org.get("invites", [])),
        }

    def role_of(self, org, email):
        return next((m["role"] for m in org["members"] if m["email"] == email), None)

    def answer(self, method, segments, body, headers):
        user = self.state.user_of_bearer(headers)
        if user["setup_required"]:
            raise Refusal(423, {"error": "ACCOUNT_SETUP_INCOMPLETE"})
        email = user["email"].lower()
        if not segments:
            if method != "GET":
                raise Refusal(404, {"error": "NOT_FOUND"})
            return 200, {"data": [{"id": o["id"], "name": o["name"],
                                   "role": self.role_of(o, email),
                                   "memberCount": len(o["members"])}
                                  for o in self.state.orgs.values() if self.role_of(o, email)]}
        org = self.state.orgs.get(segments[0])
        if org is None or self.role_of(org, email) is None:
            raise Refusal(404, {"error": "ORG_NOT_FOUND"})
        if headers.get("X-Workspace-Id") != org["id"]:
            raise Refusal(403, {"error": "WORKSPACE_MISMATCH"})
        role = self.role_of(org, email)
        rest = segments[1:]
        if rest == ["members"] and method == "GET":
            return 200, {"data": [self.member(m) for m in org["members"]]}
        if role not in ("OWNER", "ADMIN"):
            raise Refusal(403, {"error": "FORBIDDEN"})
        if rest == ["invites"] and method == "GET":
            return 200, {"data": org["invites"]}
        if rest == ["invites"] and method == "POST":
            return self.invite(org, body)
        if len(rest) == 2 and rest[0] == "invites" and method == "DELETE":
            kept = [i for i in org["invites"] if i["id"] != rest[1]]
            if len(kept) == len(org["invites"]):
                raise Refusal(404, {"error": "INVITE_NOT_FOUND"})
            org["invites"] = kept
            return 204, None
        raise Refusal(404, {"error": "NOT_FOUND"})

    def member(self, member):
        user = self.state.users.get(member["email"])
        return {"id": member["id"], "role": member["role"],
                "user": None if user is None else {
                    "id": "u-" + member["email"], "email": user["email"],
                    "first_name": user["first_name"], "last_name": user["last_name"]}}

    def invite(self, org, body):
        email = body.get("email")
        if not isinstance(email, str) or not email.strip():
            raise Refusal(400, {"error": "INVITE_NO_CONTACT"})
        if body.get("acknowledged") is not True:
            raise Refusal(400, {"error": "INVITE_ACK_REQUIRED"})
        if body.get("role") != "MEMBER":
            raise Refusal(403, {"error": "INSUFFICIENT_ROLE_TO_INVITE"})
        if any(m["email"] == email.strip().lower() for m in org["members"]):
            raise Refusal(409, {"error": "User is already a member of this organization"})
        invite = {"id": new_token("invite"), "email": email, "role": "MEMBER",
                  "status": "PENDING", "expires_at": self.state.iso(self.state.now() + 7 * 86400)}
        org["invites"].append(invite)
        return 201, {"data": invite}


def rfc3161(state, body, headers):
    state.user_of_bearer(headers)
    digest = body.get("hash")
    if not isinstance(digest, str) or len(digest) != 64:
        raise Refusal(400, {"error": "MISSING_PARAMS"})
    mode = state.rfc3161_mode
    if mode == "other-digest":
        digest = secrets.token_hex(32)
    reply = tsa_front.time_stamp(state.tsa_config, state.tsa_work, tsa_front.query_for(digest))
    if mode in ("token", "other-digest"):
        der = tsa_front.token_of(reply)
    elif mode.startswith("response-status-"):
        der = tsa_front.with_status(reply, int(mode[-1]))
    else:
        der = reply
    return 200, {"success": True,
                 "data": {"timestamp_token_base64": base64.b64encode(der).decode(),
                          "provider": "fake"}}


ROUTES = {
    ("POST", "/api/v2/auth/login"): State.login,
    ("POST", "/api/v2/auth/2fa/verify"): State.verify_2fa,
    ("POST", "/api/v2/auth/2fa/init"): State.resend,
    ("POST", "/api/v2/auth/register"): State.register,
    ("POST", "/api/v2/auth/register/change-phone"): State.change_phone,
    ("POST", "/api/v2/setup/complete"): State.complete_setup,
    ("POST", "/api/v2/auth/refresh"): State.refresh_tokens,
    ("GET", "/api/v2/auth/me"): State.me,
    ("PATCH", "/api/v2/users/me/preferences"): State.preferences,
    ("POST", "/api/v2/auth/logout"): State.logout,
    ("POST", "/api/v2/auth/device/revoke"): State.device_revoke,
    ("POST", "/api/v2/auth/device/status"): State.device_status,
    ("POST", "/api/v2/auth/step-up/init"): State.step_up_init,
    ("POST", "/api/v2/auth/step-up/verify"): State.step_up_verify,
    ("POST", "/api/v2/auth/rfc3161"): rfc3161,
}


def json_answer(status, value):
    body = b"" if value is None else json.dumps(value).encode()
    return loopback.Answer(status, body, "application/json")


class AccountHandler(loopback.Handler):
    def handle_any(self, method):
        body = self.read_body()
        path = self.path.split("?", 1)[0]
        state = self.server.state
        if path.startswith("/__"):
            self.send(self.control_answer(method, path, body), loopback.Knobs())
            return
        self.server.journal.record(method, self.path, self.headers, body)
        with state.lock:
            state.counts[path] = state.counts.get(path, 0) + 1
            queue = state.forced.get(path)
            forced = queue.pop(0) if queue else None
        if forced:
            if forced.get("delay_ms"):
                time.sleep(forced["delay_ms"] / 1000.0)
            if forced.get("drop"):
                self.close_connection = True
                return
            if forced.get("stall_body_ms"):
                self.stall_body(forced)
                return
            if forced.get("status") is not None:
                raw = forced.get("body", "").encode()
                self.send(loopback.Answer(forced["status"], raw,
                                          forced.get("content_type", "application/json")),
                          loopback.Knobs())
                return
        self.send(self.real_answer(method, path, body), loopback.Knobs())

    def stall_body(self, forced):
        """The status, the headers and half the body, then nothing for a while."""
        raw = forced.get("body", "").encode()
        self.close_connection = True
        self.send_response(forced.get("status", 200))
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(raw)))
        self.end_headers()
        self.wfile.write(raw[: len(raw) // 2])
        self.wfile.flush()
        time.sleep(forced["stall_body_ms"] / 1000.0)

    def real_answer(self, method, path, raw):
        state = self.server.state
        try:
            body = json.loads(raw) if raw else {}
            if not isinstance(body, dict):
                raise ValueError("not an object")
        except ValueError:
            return json_answer(400, {"error": "MISSING_PARAMS"})
        with state.lock:
            try:
                if path == "/api/v2/auth/security-preferences" and method in ("GET", "PATCH"):
                    status, value = state.security_preferences(body, self.headers, method)
                elif path == ORGS_PATH or path.startswith(ORGS_PATH + "/"):
                    segments = [urllib.parse.unquote(part)
                                for part in path[len(ORGS_PATH) + 1:].split("/") if part]
                    status, value = Organizations(state).answer(method, segments, body,
                                                                self.headers)
                else:
                    route = ROUTES.get((method, path))
                    if route is None:
                        return json_answer(404, {"error": "NOT_FOUND"})
                    status, value = route(state, body, self.headers)
            except Refusal as refusal:
                status, value = refusal.status, refusal.body
        return json_answer(status, value)

    def control_answer(self, method, path, raw):
        state = self.server.state
        journal = self.server.journal
        request = json.loads(raw) if raw else {}
        with state.lock:
            if method == "GET" and path == "/__health":
                return loopback.Answer(200, b"ok\n", "text/plain")
            if method == "GET" and path == "/__requests":
                return loopback.Answer(200, journal.json(), "application/json")
            if method == "POST" and path == "/__requests/clear":
                journal.clear()
                state.counts.clear()
                return json_answer(200, {})
            if method == "POST" and path == "/__reset":
                state.reset()
                journal.clear()
                return json_answer(200, {})
            if method == "POST" and path == "/__seed":
                for user in request.get("users", []):
                    state.seed_user(user)
                for org in request.get("orgs", []):
                    Organizations(state).seed(org)
                state.direct_registration = request.get("direct_registration", False)
                state.registration_setup_refusals = request.get("registration_setup_refusals", 0)
                return json_answer(200, {})
            if method == "GET" and path == "/__counts":
                return json_answer(200, state.counts)
            if method == "GET" and path == "/__codes":
                return json_answer(200, state.codes)
            if method == "GET" and path == "/__tokens":
                return json_answer(200, {"refresh": state.refresh, "access": state.access,
                                         "devices": state.devices,
                                         "revoked_families": sorted(state.revoked_families)})
            if method == "GET" and path == "/__users":
                return json_answer(200, state.users)
            if method == "POST" and path == "/__force":
                state.forced.setdefault(request["path"], []).append(request)
                return json_answer(200, {})
            if method == "POST" and path == "/__expire_tokens":
                for entry in state.access.values():
                    entry["expires"] = state.now()
                return json_answer(200, {})
            if method == "POST" and path == "/__rfc3161":
                state.rfc3161_mode = request["mode"]
                return json_answer(200, {})
            if method == "POST" and path == "/__clock":
                state.offset += float(request.get("advance_seconds", 0))
                return json_answer(200, {})
        return json_answer(404, {"error": "no such control"})


def main():
    parser = loopback.arguments(__doc__)
    parser.add_argument("--pki", required=True, help="a make-pki.sh folder for the timestamp proxy")
    parser.add_argument("--work", required=True, help="a folder for the proxy's own files")
    options = parser.parse_args()
    config = tsa_front.write_config(options.pki, options.work)

    def setup(server):
        server.state = State()
        server.state.tsa_config = config
        server.state.tsa_work = options.work

    loopback.serve(AccountHandler, options, setup)


if __name__ == "__main__":
    main()
