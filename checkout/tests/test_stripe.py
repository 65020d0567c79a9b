"""checkout/stripe run as the door runs it, against the Stripe stand-in."""

import json
import os
import subprocess
import time
import unittest
import urllib.parse

from support import (CHECKOUT, PURCHASE, STANDIN_KEY, STATES, StandIn, accepted_start, key_file,
                     load_program, run_program, scratch)

stamp = load_program("stripe").stamp


class StripeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.standin = StandIn().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.standin.__exit__(None, None, None)

    def setUp(self):
        self.standin.control("reset")
        self.folder = scratch(self)
        self.settings = dict(PURCHASE,
                             TALLYPAY_STRIPE_KEY_FILE=key_file(self.folder),
                             TALLYPAY_STRIPE_API=self.standin.base,
                             TALLYPAY_STRIPE_STATE=os.path.join(self.folder, "stripe.json"))
        self.orders = 0

    # --- helpers -----------------------------------------------------------------------------

    def run_stripe(self, *arguments, **overrides):
        return run_program("stripe", list(arguments), dict(self.settings, **overrides))

    def start(self, **overrides):
        """A start that works; its reply as the door takes it."""
        if "TALLYPAY_ORDER_ID" not in overrides:
            self.orders += 1
            overrides["TALLYPAY_ORDER_ID"] = f"ORDER-{self.orders:05d}"
        code, out, err = self.run_stripe("start", **overrides)
        self.assertEqual((code, err), (0, ""), out)
        return accepted_start(self, out)

    def state(self, reference):
        code, out, err = self.run_stripe("state", reference)
        self.assertEqual((code, err), (0, ""))
        self.assertIn(out[:-1], STATES)
        self.assertEqual(out[-1], "\n")
        return out[:-1]

    def api_requests(self, path=None):
        return [r for r in self.standin.requests() if path is None or r["path"] == path]

    def assert_fails(self, result, *words):
        """A failing run as the protocol has it: non-zero exit, nothing on stdout, one line
        on stderr, and never the key."""
        code, out, err = result
        self.assertNotEqual(code, 0, err)
        self.assertEqual(out, "")
        self.assertRegex(err, r"\Astripe: [ -~]+\n\Z")
        self.assertNotIn(STANDIN_KEY, err)
        for word in words:
            self.assertIn(word, err)

    # --- start -------------------------------------------------------------------------------

    def test_start_sends_the_caller_to_the_items_link_with_the_order_number(self):
        reply = self.start(TALLYPAY_ORDER_ID="K7QXM-2PA9F")
        # The door keeps the reference in the order line's card number field.
        self.assertLessEqual(len(reply["ref"]), 50)
        link, query = reply["url"].split("?")
        self.assertRegex(link, r"\Ahttps://buy\.stripe\.com/test_\w+\Z")
        self.assertEqual(urllib.parse.parse_qs(query), {"client_reference_id": ["K7QXM-2PA9F"]})
        self.assertTrue(reply["ref"].startswith("K7QXM-2PA9F."))
        self.assertNotIn("wait", reply)
        expires = time.mktime(time.strptime(reply["expires"], "%Y-%m-%dT%H:%M:%SZ"))
        self.assertAlmostEqual(expires - time.mktime(time.gmtime()), 24 * 3600, delta=120)

        (price,) = self.api_requests("/v1/prices")
        self.assertEqual((price["method"], price["params"]["currency"],
                          price["params"]["unit_amount"], price["params"]["product_data[name]"]),
                         ("POST", "usd", "1500", "Gold access"))
        (made,) = self.api_requests("/v1/payment_links")
        self.assertEqual(made["params"]["line_items[0][quantity]"], "1")
        self.assertEqual(made["params"]["line_items[0][price]"][:6], "price_")

    def test_each_item_gets_one_link_made_once_and_a_new_one_when_its_price_changes(self):
        # (item, cents, description, links made so far, same link as step N)
        steps = [
            ("A", "1500", "Gold access", 1, None),
            ("A", "1500", "Gold access", 1, 0),
            ("B", "900", "Silver access", 2, None),
            ("A", "1500", "Gold access", 2, 0),
            ("A", "2000", "Gold access", 3, None),
            ("A", "2000", "Gold access", 3, 4),
            ("A", "2000", "Gold access plus", 4, None),
            ("B", "900", "Silver access", 4, 2),
        ]
        links = []
        for number, (item, cents, description, made, same_as) in enumerate(steps):
            with self.subTest(step=number):
                reply = self.start(TALLYPAY_ITEM=item, TALLYPAY_AMOUNT_CENTS=cents,
                                   TALLYPAY_DESCRIPTION=description)
                links.append(reply["url"].split("?")[0])
                self.assertEqual(len(self.api_requests("/v1/payment_links")), made)
                if same_as is not None:
                    self.assertEqual(links[-1], links[same_as])
                else:
                    self.assertNotIn(links[-1], links[:-1])
        amounts = [r["params"]["unit_amount"] for r in self.api_requests("/v1/prices")]
        self.assertEqual(amounts, ["1500", "900", "2000", "2000"])

    def test_a_link_the_merchant_deactivated_is_replaced(self):
        first = self.start()["ref"].split(".")[1]
        self.standin.control("link", payment_link=first, active="false")
        second = self.start()["ref"].split(".")[1]
        self.assertNotEqual(first, second)
        self.assertEqual(self.start()["ref"].split(".")[1], second)

    def test_nodes_starting_at_once_make_one_link(self):
        runs = [subprocess.Popen([os.path.join(CHECKOUT, "stripe"), "start"],
                                 env=dict(os.environ, **dict(self.settings,
                                                             TALLYPAY_ORDER_ID=f"NODE-{node}")),
                                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE)
                for node in range(4)]
        replies = []
        for run in runs:
            out, err = run.communicate(timeout=60)
            self.assertEqual((run.returncode, err), (0, b""))
            replies.append(accepted_start(self, out.decode()))
        self.assertEqual(len(self.api_requests("/v1/payment_links")), 1)
        self.assertEqual(len({r["url"].split("?")[0] for r in replies}), 1)

    def test_amounts_are_sent_in_the_currencys_minor_unit(self):
        # (currency, the door's hundredths, Stripe's unit_amount)
        cases = [("USD", "1500", "1500"), ("eur", "999", "999"), ("JPY", "150000", "1500"),
                 ("KWD", "1250", "12500")]
        for item, (code, cents, unit) in zip("ABCD", cases):
            with self.subTest(currency=code):
                self.start(TALLYPAY_ITEM=item, TALLYPAY_CURRENCY=code,
                           TALLYPAY_AMOUNT_CENTS=cents)
                price = self.api_requests("/v1/prices")[-1]["params"]
                self.assertEqual((price["currency"], price["unit_amount"]), (code.lower(), unit))

    def test_a_code_page_437_description_reaches_stripe_as_text(self):
        self.start(TALLYPAY_DESCRIPTION="\udc82lite \udc9c5")
        (price,) = self.api_requests("/v1/prices")
        self.assertEqual(price["params"]["product_data[name]"], "élite £5")

    def test_a_purchase_the_program_cannot_sell_is_refused_before_stripe_is_asked(self):
        cases = [
            ({"TALLYPAY_ORDER_ID": "K7QXM 2PA9F"}, "TALLYPAY_ORDER_ID"),
            ({"TALLYPAY_ORDER_ID": "K7QXM.2PA9F"}, "TALLYPAY_ORDER_ID"),
            ({"TALLYPAY_ORDER_ID": "X" * 65}, "TALLYPAY_ORDER_ID"),
            ({"TALLYPAY_ORDER_ID": ""}, "TALLYPAY_ORDER_ID"),
            ({"TALLYPAY_AMOUNT_CENTS": "0"}, "TALLYPAY_AMOUNT_CENTS"),
            ({"TALLYPAY_AMOUNT_CENTS": "15.00"}, "TALLYPAY_AMOUNT_CENTS"),
            ({"TALLYPAY_AMOUNT_CENTS": "-5"}, "TALLYPAY_AMOUNT_CENTS"),
            ({"TALLYPAY_CURRENCY": "US"}, "TALLYPAY_CURRENCY"),
            ({"TALLYPAY_CURRENCY": "JPY", "TALLYPAY_AMOUNT_CENTS": "150050"}, "JPY"),
            ({"TALLYPAY_ITEM": ""}, "TALLYPAY_ITEM"),
            ({"TALLYPAY_CHECKOUT_PROTOCOL": "2"}, "protocol 2"),
            ({"TALLYPAY_STRIPE_API": "http://api.example.com"}, "https"),
            ({"TALLYPAY_STRIPE_API": "ftp://127.0.0.1"}, "https"),
        ]
        for overrides, word in cases:
            with self.subTest(overrides=overrides):
                self.assert_fails(self.run_stripe("start", **overrides), word)
        self.assertEqual(self.api_requests(), [])

    # --- state -------------------------------------------------------------------------------

    def test_state_follows_the_checkout_sessions_of_the_order(self):
        # What the customer and Stripe did, in order, and what state says after it.
        cases = [
            ([], "open"),
            (["open"], "open"),
            (["unpaid"], "open"),
            (["unpaid", "paid"], "paid"),
            (["paid"], "paid"),
            (["no_payment_required"], "paid"),
            (["open", "expire"], "expired"),
            (["open", "expire", "open"], "open"),
            (["open", "expire", "paid"], "paid"),
            (["other order paid"], "open"),
            (["open", "other order paid", "expire"], "expired"),
        ]
        for steps, expected in cases:
            with self.subTest(steps=steps):
                reply = self.start()
                order = reply["ref"].split(".")[0]
                link = reply["ref"].split(".")[1]
                for step in steps:
                    if step == "open":
                        self.standin.control("open", url=reply["url"])
                    elif step == "expire":
                        self.standin.control("expire", url=reply["url"])
                    elif step == "other order paid":
                        self.standin.control("complete", payment_link=link,
                                             client_reference_id=order + "X",
                                             payment_status="paid")
                    else:
                        self.standin.control("complete", url=reply["url"], payment_status=step)
                self.assertEqual(self.state(reply["ref"]), expected)

    def test_state_finds_the_payment_behind_many_later_sessions(self):
        reply = self.start()
        self.standin.control("complete", url=reply["url"], payment_status="paid")
        link = reply["ref"].split(".")[1]
        self.standin.control("open", payment_link=link, client_reference_id="SOMEONE-ELSE",
                             count="250")
        self.assertEqual(self.state(reply["ref"]), "paid")
        lists = self.api_requests("/v1/checkout/sessions")
        self.assertEqual(len(lists), 3)
        self.assertEqual({r["params"]["payment_link"] for r in lists}, {link})

    def test_an_order_nobody_opened_expires_a_day_after_it_was_made(self):
        order, link, made = self.start()["ref"].split(".")
        for age, expected in ((23 * 3600, "open"), (25 * 3600, "expired")):
            with self.subTest(hours=age // 3600):
                self.assertEqual(self.state(f"{order}.{link}.{stamp(int(made, 36) - age)}"),
                                 expected)

    def test_references_not_made_by_start_are_refused_before_stripe_is_asked(self):
        for reference in ("nonsense", "A.plink_x.1.2", "A.plink_x.SOON", "A.plink_x.01",
                          "A.plink_x.123456789", "A.plink/../x.1", "A B.plink_x.1",
                          "A." + "p" * 70 + ".1"):
            for verb in ("state", "cancel"):
                with self.subTest(verb=verb, reference=reference):
                    self.assert_fails(self.run_stripe(verb, reference), "reference")
        self.assert_fails(self.run_stripe("state"), "usage")
        self.assert_fails(self.run_stripe("refund", "x"), "usage")
        self.assertEqual(self.api_requests(), [])

    # --- cancel ------------------------------------------------------------------------------

    def test_cancel_expires_the_open_session_and_a_payment_that_went_through_still_counts(self):
        # (before cancel, after cancel, state at the end)
        cases = [
            ([], [], "canceled"),
            (["open"], [], "canceled"),
            (["open", "open"], [], "canceled"),
            (["paid"], [], "paid"),
            (["open"], ["paid"], "paid"),
            (["open"], ["open"], "canceled"),
        ]
        for before, after, expected in cases:
            with self.subTest(before=before, after=after):
                reply = self.start()
                for steps in (before, None, after):
                    if steps is None:
                        code, out, err = self.run_stripe("cancel", reply["ref"])
                        self.assertEqual((code, out, err), (0, "", ""))
                        continue
                    for step in steps:
                        if step == "open":
                            self.standin.control("open", url=reply["url"])
                        else:
                            self.standin.control("complete", url=reply["url"],
                                                 payment_status=step)
                if not after:
                    status, listed = self.standin.api(
                        "GET", "/v1/checkout/sessions",
                        {"payment_link": reply["ref"].split(".")[1], "limit": "100"})
                    mine = [s for s in listed["data"]
                            if s["client_reference_id"] == reply["ref"].split(".")[0]]
                    self.assertNotIn("open", [s["status"] for s in mine])
                self.assertEqual(self.state(reply["ref"]), expected)

    # --- the key and Stripe's errors ---------------------------------------------------------

    def test_a_key_file_others_could_read_or_that_is_no_key_is_refused(self):
        directory = os.path.join(self.folder, "keys")
        os.mkdir(directory, 0o700)
        cases = [
            (key_file(self.folder, mode=0o644), "0644"),
            (key_file(self.folder, mode=0o640), "0640"),
            (key_file(self.folder, mode=0o604), "0604"),
            (key_file(self.folder, mode=0o660), "0660"),
            (directory, "not a regular file"),
            (os.path.join(self.folder, "absent.key"), "cannot open"),
            (key_file(self.folder, key="sk_live key with blanks"), "no Stripe key"),
            (key_file(self.folder, key=""), "no Stripe key"),
            ("", "TALLYPAY_STRIPE_KEY_FILE"),
        ]
        if os.geteuid() == 0:
            foreign = key_file(self.folder)
            os.chown(foreign, 65534, 65534)
            cases.append((foreign, "belongs to user 65534"))
        for path, word in cases:
            with self.subTest(path=path, word=word):
                for verb in (["start"], ["state", "K7QXM-2PA9F.plink_1.1"]):
                    self.assert_fails(self.run_stripe(*verb, TALLYPAY_STRIPE_KEY_FILE=path),
                                      word)
        self.assertEqual(self.api_requests(), [])

    def test_a_key_file_only_its_owner_may_read_is_taken(self):
        for mode in (0o600, 0o400):
            with self.subTest(mode=f"{mode:04o}"):
                self.start(TALLYPAY_STRIPE_KEY_FILE=key_file(self.folder, mode=mode))

    def test_stripe_refusing_or_failing_is_the_program_failing(self):
        # (failure the stand-in gives, words the message holds)
        cases = [
            ({"status": "400", "type": "invalid_request_error", "message": "No such price",
              "code": "resource_missing"},
             ["HTTP 400", "invalid_request_error/resource_missing", "No such price"]),
            ({"status": "402", "type": "invalid_request_error", "message": "Request failed"},
             ["HTTP 402", "Request failed"]),
            ({"status": "403", "type": "invalid_request_error",
              "message": "The provided key does not have the required permissions"},
             ["HTTP 403", "permissions"]),
            ({"status": "429", "type": "invalid_request_error", "message": "Too many requests",
              "code": "rate_limit"}, ["HTTP 429", "rate_limit"]),
            ({"status": "500", "type": "api_error"}, ["HTTP 500", "api_error"]),
            ({"status": "502", "body": "<html>Bad gateway</html>"}, ["HTTP 502"]),
            ({"status": "200", "body": "<html>a portal page</html>"}, ["not JSON"]),
            ({"status": "200", "body": "[1, 2]"}, ["not a JSON object"]),
            ({"status": "200", "body": "{}"}, ["Stripe's"]),
            ({"status": "401", "type": "invalid_request_error",
              "message": f"Invalid API Key provided: {STANDIN_KEY}"}, ["HTTP 401", "sk_..."]),
        ]
        for failure, words in cases:
            with self.subTest(failure=failure):
                self.standin.control("reset")
                # No kept link, so that start asks Stripe to make one.
                if os.path.exists(self.settings["TALLYPAY_STRIPE_STATE"]):
                    os.unlink(self.settings["TALLYPAY_STRIPE_STATE"])
                self.standin.control("fail", **failure)
                self.assert_fails(self.run_stripe("start"), *words)
                self.standin.control("fail", **dict(failure, count="50"))
                self.assert_fails(self.run_stripe("state", "K7QXM-2PA9F.plink_1.1"), *words)

    def test_a_wrong_key_or_no_stripe_at_all_is_the_program_failing(self):
        self.assert_fails(self.run_stripe("start", TALLYPAY_STRIPE_KEY_FILE=key_file(
            self.folder, key="sk_test_not_the_one")), "HTTP 401", "Invalid API Key")
        closed = StandIn().__enter__()
        closed.__exit__(None, None, None)
        self.assert_fails(self.run_stripe("start", TALLYPAY_STRIPE_API=closed.base),
                          "cannot reach Stripe")

    def test_a_redirect_is_not_followed_so_the_key_goes_nowhere_else(self):
        with StandIn() as elsewhere:
            for status in ("301", "302", "307", "308"):
                with self.subTest(status=status):
                    self.standin.control("fail", status=status,
                                         location=elsewhere.base + "/v1/prices")
                    self.assert_fails(self.run_stripe("start"), f"HTTP {status}")
            self.assertEqual(elsewhere.requests(), [])

    def test_a_damaged_state_file_is_reported_and_left_alone(self):
        path = self.settings["TALLYPAY_STRIPE_STATE"]
        for content in (b"{not json", b"[]", b'{"links": []}', b"\xff\xfe"):
            with self.subTest(content=content):
                with open(path, "wb") as file:
                    file.write(content)
                self.assert_fails(self.run_stripe("start"), "damaged")
                with open(path, "rb") as file:
                    self.assertEqual(file.read(), content)

    def test_the_state_file_keeps_the_links_and_no_key(self):
        self.start()
        with open(self.settings["TALLYPAY_STRIPE_STATE"]) as file:
            text = file.read()
        self.assertNotIn(STANDIN_KEY, text)
        self.assertEqual(list(json.loads(text)["links"]), ["A"])


if __name__ == "__main__":
    unittest.main()
