#!/usr/bin/env python3
"""A local stand-in for the part of the Stripe API that checkout/stripe uses, so that the checkout
program and the door can be tested on a machine that never reaches Stripe.

    python3 stripe_standin.py [--port N] [--key KEY] [--verbose]

Listens on 127.0.0.1 (port 0: any free port) and prints the port as its first line. It speaks the
documented subset: form-encoded request bodies, bearer (or basic) authentication with one fixed
test key, JSON replies, errors as {"error": {"type", "message", "code", "param"}} with Stripe's
HTTP status codes, and cursor pagination newest first.

    POST /v1/prices                         currency, unit_amount, product_data[name] | product
    POST /v1/payment_links                  line_items[0][price], line_items[0][quantity], metadata[...]
    GET  /v1/payment_links/ID
    GET  /v1/checkout/sessions              payment_link, status, created[gt|gte|lt|lte], limit,
                                            starting_after, ending_before
    POST /v1/checkout/sessions/ID/expire

What a customer would do in a browser is done through control paths (no key needed; form or JSON
bodies). A session is picked by `url` (a payment link's URL with ?client_reference_id=..., as the
door shows it) or by `payment_link` and `client_reference_id`:

    POST /_standin/open      open a session (the customer opened the link); count=N opens N;
                             created=UNIX backdates them
    POST /_standin/complete  payment_status=paid|unpaid|no_payment_required: the newest open
                             session of that order completes, or the newest one still unpaid
                             (a bank debit going through); one is opened first if none is
    POST /_standin/expire    every open session of that order expires (Stripe's own time-out)
    POST /_standin/fail      status=HTTP, type, message, code, count=N (default 1), or body=TEXT
                             for a reply that is no JSON, or location=URL for a redirect (307
                             unless status says otherwise): the next N API requests get it
    POST /_standin/link      payment_link=ID, active=false: deactivate a link (the dashboard's
                             switch)
    GET  /_standin/requests  the API requests so far, oldest first: [{"method", "path", "params"}]
    POST /_standin/reset     forget everything
"""

import argparse
import base64
import json
import re
import secrets
import string
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

DEFAULT_KEY = "sk_test_tallypay_standin"
LINK_HOST = "https://buy.stripe.com/"
# Stripe keeps a client_reference_id from a payment link's URL only when it is made of these.
CLIENT_REFERENCE = re.compile(r"[A-Za-z0-9_-]{1,200}")
ID_ALPHABET = string.ascii_letters + string.digits
PAYMENT_STATUSES = ("paid", "unpaid", "no_payment_required")


class ApiError(Exception):
    """A reply in Stripe's error shape."""

    def __init__(self, status, kind, message, code=None, param=None):
        super().__init__(message)
        self.status = status
        self.body = {"error": {"type": kind, "message": message}}
        if code:
            self.body["error"]["code"] = code
        if param:
            self.body["error"]["param"] = param


def new_id(prefix, length=24):
    return prefix + "".join(secrets.choice(ID_ALPHABET) for _ in range(length))


def missing(kind, ident, param="id"):
    return ApiError(404, "invalid_request_error", f"No such {kind}: '{ident}'",
                    code="resource_missing", param=param)


def whole_number(params, name, low=None, high=None):
    text = params.get(name)
    if text is None or not re.fullmatch(r"-?[0-9]+", text):
        raise ApiError(400, "invalid_request_error", f"Invalid integer: {text}", param=name)
    value = int(text)
    if (low is not None and value < low) or (high is not None and value > high):
        raise ApiError(400, "invalid_request_error", f"Invalid value for {name}: {text}",
                       param=name)
    return value


def only_known(params, known, prefixes=()):
    for name in params:
        if name not in known and not any(name.startswith(p) for p in prefixes):
            raise ApiError(400, "invalid_request_error", f"Received unknown parameter: {name}",
                           param=name)


class Account:
    """Everything the stand-in holds, behind one lock."""

    def __init__(self):
        self.lock = threading.Lock()
        self.reset()

    def reset(self):
        self.prices = {}
        self.links = {}
        self.sessions = []  # in creation order
        self.requests = []
        self.failures = []
        self.sequence = 0

    # --- API ---------------------------------------------------------------------------------

    def create_price(self, params):
        only_known(params, {"currency", "unit_amount", "product", "product_data[name]"},
                   ("metadata[",))
        currency = params.get("currency", "")
        if not re.fullmatch(r"[a-z]{3}", currency):
            raise ApiError(400, "invalid_request_error", f"Invalid currency: {currency}",
                           param="currency")
        amount = whole_number(params, "unit_amount", 0, 99999999)
        if "product" in params:
            product = params["product"]
        elif params.get("product_data[name]"):
            product = new_id("prod_", 14)
        else:
            raise ApiError(400, "invalid_request_error",
                           "You must specify either `product` or `product_data` when creating a "
                           "price.", param="product")
        price = {"id": new_id("price_"), "object": "price", "active": True, "currency": currency,
                 "unit_amount": amount, "unit_amount_decimal": str(amount), "product": product,
                 "type": "one_time", "created": int(time.time()), "livemode": False,
                 "metadata": metadata_of(params)}
        self.prices[price["id"]] = price
        return price

    def create_link(self, params):
        only_known(params, {"line_items[0][price]", "line_items[0][quantity]"}, ("metadata[",))
        price_id = params.get("line_items[0][price]")
        if not price_id:
            raise ApiError(400, "invalid_request_error", "Missing required param: line_items.",
                           code="parameter_missing", param="line_items")
        if price_id not in self.prices:
            raise missing("price", price_id, "line_items[0][price]")
        quantity = whole_number(params, "line_items[0][quantity]", 1, 999999)
        price = self.prices[price_id]
        link = {"id": new_id("plink_"), "object": "payment_link", "active": True,
                "currency": price["currency"], "livemode": False,
                "metadata": metadata_of(params), "url": LINK_HOST + new_id("test_", 20),
                "_price": price_id, "_quantity": quantity}
        self.links[link["id"]] = link
        return link

    def link(self, ident):
        if ident not in self.links:
            raise missing("payment_link", ident)
        return self.links[ident]

    def list_sessions(self, params):
        only_known(params, {"payment_link", "status", "limit", "starting_after", "ending_before",
                            "created", "created[gt]", "created[gte]", "created[lt]",
                            "created[lte]"})
        limit = whole_number(params, "limit", 1, 100) if "limit" in params else 10
        if "starting_after" in params and "ending_before" in params:
            raise ApiError(400, "invalid_request_error",
                           "You may only specify one of these parameters: starting_after, "
                           "ending_before.")
        bounds = []
        for name, test in (("created", lambda c, v: c == v), ("created[gt]", lambda c, v: c > v),
                           ("created[gte]", lambda c, v: c >= v),
                           ("created[lt]", lambda c, v: c < v),
                           ("created[lte]", lambda c, v: c <= v)):
            if name in params:
                bounds.append((test, whole_number(params, name)))
        status = params.get("status")
        if status is not None and status not in ("open", "complete", "expired"):
            raise ApiError(400, "invalid_request_error", f"Invalid status: {status}",
                           param="status")
        chosen = [s for s in reversed(self.sessions)
                  if ("payment_link" not in params or s["payment_link"] == params["payment_link"])
                  and (status is None or s["status"] == status)
                  and all(test(s["created"], value) for test, value in bounds)]
        if "starting_after" in params:
            position = self.position(chosen, params["starting_after"], "starting_after")
            chosen = chosen[position + 1:]
            page = chosen[:limit]
        elif "ending_before" in params:
            position = self.position(chosen, params["ending_before"], "ending_before")
            chosen = chosen[:position]
            page = chosen[-limit:]
        else:
            page = chosen[:limit]
        return {"object": "list", "url": "/v1/checkout/sessions",
                "has_more": len(chosen) > len(page), "data": [public(s) for s in page]}

    def position(self, chosen, ident, param):
        for index, session in enumerate(chosen):
            if session["id"] == ident:
                return index
        raise missing("checkout.session", ident, param)

    def expire_session(self, ident, params):
        only_known(params, set())
        for session in self.sessions:
            if session["id"] == ident:
                if session["status"] != "open":
                    raise ApiError(400, "invalid_request_error",
                                   f"This Checkout Session is not in an expireable state "
                                   f"(status: {session['status']}).")
                session["status"] = "expired"
                return public(session)
        raise missing("checkout.session", ident)

    # --- Control -----------------------------------------------------------------------------

    def order_of(self, params):
        """The payment link and client_reference_id a control request names."""
        if params.get("url"):
            parts = urllib.parse.urlsplit(params["url"])
            base = urllib.parse.urlunsplit((parts.scheme, parts.netloc, parts.path, "", ""))
            links = [link for link in self.links.values() if link["url"] == base]
            if not links:
                raise ApiError(404, "invalid_request_error", f"No payment link has the URL {base}")
            query = dict(urllib.parse.parse_qsl(parts.query))
            reference = query.get("client_reference_id")
            return links[0], reference
        link = self.link(params.get("payment_link", ""))
        return link, params.get("client_reference_id")

    def open_sessions(self, params):
        link, reference = self.order_of(params)
        if reference is not None and not CLIENT_REFERENCE.fullmatch(reference):
            reference = None  # as Stripe does with a value it cannot take: silently dropped
        count = whole_number(params, "count", 1, 10000) if "count" in params else 1
        created = whole_number(params, "created") if "created" in params else int(time.time())
        price = self.prices[link["_price"]]
        opened = []
        for _ in range(count):
            self.sequence += 1
            session = {"id": new_id("cs_test_", 58), "object": "checkout.session",
                       "amount_subtotal": price["unit_amount"] * link["_quantity"],
                       "amount_total": price["unit_amount"] * link["_quantity"],
                       "client_reference_id": reference, "created": created,
                       "currency": price["currency"], "expires_at": created + 24 * 3600,
                       "livemode": False, "metadata": dict(link["metadata"]), "mode": "payment",
                       "payment_link": link["id"], "payment_status": "unpaid", "status": "open",
                       "url": "https://checkout.stripe.com/c/pay/" + new_id("cs_test_", 58),
                       "_sequence": self.sequence}
            self.sessions.append(session)
            opened.append(public(session))
        return {"data": opened}

    def complete(self, params):
        link, reference = self.order_of(params)
        status = params.get("payment_status", "paid")
        if status not in PAYMENT_STATUSES:
            raise ApiError(400, "invalid_request_error", f"Invalid payment_status: {status}")
        # An open session completes; so does one whose payment was still under way.
        candidates = [s for s in self.sessions if s["payment_link"] == link["id"]
                      and s["client_reference_id"] == reference
                      and (s["status"] == "open" or s["payment_status"] == "unpaid"
                           and s["status"] == "complete")]
        if candidates:
            session = candidates[-1]
        else:
            opened = self.open_sessions({k: v for k, v in params.items() if k != "count"})
            session = self.sessions[-1]
            assert session["id"] == opened["data"][0]["id"]
        session["status"] = "complete"
        session["payment_status"] = status
        return public(session)

    def expire_order(self, params):
        link, reference = self.order_of(params)
        expired = []
        for session in self.sessions:
            if (session["payment_link"] == link["id"] and session["client_reference_id"] == reference
                    and session["status"] == "open"):
                session["status"] = "expired"
                expired.append(public(session))
        return {"data": expired}

    def set_link(self, params):
        link = self.link(params.get("payment_link", ""))
        link["active"] = params.get("active", "true") == "true"
        return public(link)

    def add_failure(self, params):
        count = whole_number(params, "count", 1, 1000) if "count" in params else 1
        if "location" in params:
            failure = {"status": int(params.get("status", "307")), "raw": "",
                       "location": params["location"]}
        elif "body" in params:
            failure = {"status": int(params.get("status", "200")), "raw": params["body"]}
        else:
            error = ApiError(int(params.get("status", "500")), params.get("type", "api_error"),
                             params.get("message", "Something went wrong on Stripe's end."),
                             code=params.get("code"))
            failure = {"status": error.status, "json": error.body}
        self.failures.extend([failure] * count)
        return {"queued": len(self.failures)}


def metadata_of(params):
    return {name[len("metadata["):-1]: value for name, value in params.items()
            if name.startswith("metadata[") and name.endswith("]")}


def public(record):
    return {name: value for name, value in record.items() if not name.startswith("_")}


def masked(key):
    return "*" * max(len(key) - 4, 0) + key[-4:] if key else ""


class Handler(BaseHTTPRequestHandler):
    server_version = "stripe-standin/1"
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        self.handle_request("GET")

    def do_POST(self):
        self.handle_request("POST")

    def do_DELETE(self):
        self.handle_request("DELETE")

    def log_message(self, format, *args):
        if self.server.verbose:
            super().log_message(format, *args)

    def handle_request(self, method):
        account = self.server.account
        parts = urllib.parse.urlsplit(self.path)
        try:
            body = self.read_body()
            with account.lock:
                if parts.path.startswith("/_standin/"):
                    reply = self.control(method, parts.path, self.control_params(body))
                else:
                    reply = self.api(method, parts.path, parts.query, body)
            self.reply(200, reply)
        except ApiError as error:
            self.reply(error.status, error.body)
        except RawReply as raw:
            self.reply(raw.status, raw.text.encode(), "text/html", raw.location)

    def read_body(self):
        length = self.headers.get("Content-Length")
        if self.headers.get("Transfer-Encoding"):
            raise ApiError(400, "invalid_request_error", "Chunked bodies are not taken here.")
        if not length:
            return b""
        if not length.isdigit() or int(length) > 1 << 20:
            raise ApiError(400, "invalid_request_error", "Bad Content-Length.")
        return self.rfile.read(int(length))

    def control_params(self, body):
        if not body:
            return {}
        if self.headers.get("Content-Type", "").startswith("application/json"):
            try:
                values = json.loads(body)
            except ValueError:
                raise ApiError(400, "invalid_request_error", "The body is not JSON.")
            if not isinstance(values, dict):
                raise ApiError(400, "invalid_request_error", "The body is not a JSON object.")
            return {str(k): v if isinstance(v, str) else json.dumps(v).strip('"')
                    for k, v in values.items()}
        return form(body)

    def api(self, method, path, query, body):
        account = self.server.account
        params = form(query.encode()) if method == "GET" else {}
        if method == "POST":
            if body and not self.headers.get("Content-Type", "").startswith(
                    "application/x-www-form-urlencoded"):
                raise ApiError(400, "invalid_request_error",
                               "Request bodies are form-encoded (application/x-www-form-"
                               "urlencoded).")
            params = form(body)
        account.requests.append({"method": method, "path": path, "params": params})
        self.authenticate()
        if account.failures:
            failure = account.failures.pop(0)
            if "raw" in failure:
                raise RawReply(failure["status"], failure["raw"], failure.get("location"))
            raise ApiError(failure["status"], failure["json"]["error"]["type"],
                           failure["json"]["error"]["message"],
                           code=failure["json"]["error"].get("code"))
        if method == "POST" and path == "/v1/prices":
            return account.create_price(params)
        if method == "POST" and path == "/v1/payment_links":
            return account.create_link(params)
        match = re.fullmatch(r"/v1/payment_links/([^/]+)", path)
        if method == "GET" and match:
            only_known(params, set())
            return public(account.link(match.group(1)))
        if method == "GET" and path == "/v1/checkout/sessions":
            return account.list_sessions(params)
        match = re.fullmatch(r"/v1/checkout/sessions/([^/]+)/expire", path)
        if method == "POST" and match:
            return account.expire_session(match.group(1), params)
        raise ApiError(404, "invalid_request_error",
                       f"Unrecognized request URL ({method}: {path}).")

    def authenticate(self):
        header = self.headers.get("Authorization", "")
        key = None
        if header.startswith("Bearer "):
            key = header[len("Bearer "):]
        elif header.startswith("Basic "):
            try:
                key = base64.b64decode(header[len("Basic "):], validate=True).decode()
            except ValueError:
                key = ""
            key = key.split(":", 1)[0]
        if not key:
            raise ApiError(401, "invalid_request_error",
                           "You did not provide an API key. You need to provide your API key in "
                           "the Authorization header, using Bearer auth.")
        if key != self.server.key:
            raise ApiError(401, "invalid_request_error",
                           f"Invalid API Key provided: {masked(key)}")

    def control(self, method, path, params):
        account = self.server.account
        routes = {("POST", "/_standin/open"): account.open_sessions,
                  ("POST", "/_standin/complete"): account.complete,
                  ("POST", "/_standin/expire"): account.expire_order,
                  ("POST", "/_standin/fail"): account.add_failure,
                  ("POST", "/_standin/link"): account.set_link}
        if (method, path) in routes:
            return routes[(method, path)](params)
        if method == "GET" and path == "/_standin/requests":
            return {"data": account.requests}
        if method == "POST" and path == "/_standin/reset":
            account.reset()
            return {"reset": True}
        raise ApiError(404, "invalid_request_error", f"No control path {method} {path}")

    def reply(self, status, body, content_type="application/json", location=None):
        data = body if isinstance(body, bytes) else json.dumps(body).encode()
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        if location:
            self.send_header("Location", location)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)


class RawReply(Exception):
    def __init__(self, status, text, location=None):
        super().__init__(text)
        self.status = status
        self.text = text
        self.location = location


def form(data):
    try:
        pairs = urllib.parse.parse_qsl(data.decode("utf-8"), keep_blank_values=True,
                                       strict_parsing=bool(data))
    except (UnicodeDecodeError, ValueError):
        raise ApiError(400, "invalid_request_error", "The request body is not form-encoded.")
    return dict(pairs)


def main():
    parser = argparse.ArgumentParser(description="A local stand-in for part of the Stripe API.")
    parser.add_argument("--port", type=int, default=0, help="port on 127.0.0.1 (0: any free one)")
    parser.add_argument("--key", default=DEFAULT_KEY, help="the one secret key it accepts")
    parser.add_argument("--verbose", action="store_true", help="log every request on stderr")
    arguments = parser.parse_args()
    server = ThreadingHTTPServer(("127.0.0.1", arguments.port), Handler)
    server.daemon_threads = True
    server.account = Account()
    server.key = arguments.key
    server.verbose = arguments.verbose
    print(server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()


if __name__ == "__main__":
    sys.exit(main())
