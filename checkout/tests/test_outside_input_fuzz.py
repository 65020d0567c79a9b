"""Randomised outside input for the checkout programs' readers: Stripe's replies, the references
the door hands back, the sysop's link template. Each reader either takes what it is given or
fails with its own message (the program's one-line failure), never with another exception, and
what it takes keeps the protocol's bounds. Seeded, so a failure repeats."""

import io
import json
import os
import random
import tempfile
import unittest
from contextlib import redirect_stderr

from support import STATES, load_program

stripe = load_program("stripe")
manual = load_program("manual")

ROUNDS = 3000
NAMES = ["id", "data", "has_more", "status", "payment_status", "client_reference_id", "url",
         "error", "type", "message", "code", "active", "object"]
WORDS = ["open", "complete", "expired", "paid", "unpaid", "no_payment_required", "ORDER-1",
         "cs_1", "plink_1", "https://buy.stripe.com/test_1", "", "\x00", "é", "\n", "{", "."]


def random_text(rng):
    if rng.random() < 0.6:
        return rng.choice(WORDS)
    return "".join(chr(rng.choice([rng.randrange(32, 127), rng.randrange(0, 0x3000)]))
                   for _ in range(rng.randrange(0, 12)))


def random_value(rng, depth=0):
    kind = rng.randrange(8 if depth < 3 else 5)
    if kind == 0:
        return None
    if kind == 1:
        return rng.choice([True, False])
    if kind == 2:
        return rng.choice([0, 1, -1, 2 ** 70, 1.5])
    if kind in (3, 4):
        return random_text(rng)
    if kind == 5:
        return [random_value(rng, depth + 1) for _ in range(rng.randrange(4))]
    keys = rng.sample(NAMES, rng.randrange(len(NAMES))) + [random_text(rng)]
    return {key: random_value(rng, depth + 1) for key in keys}


def random_session(rng, order):
    """Mostly the shape Stripe gives, with anything at any field now and then."""
    session = {"id": rng.choice(["cs_1", "cs_2", "", None, "cs/../x", 5]),
               "status": rng.choice(["open", "complete", "expired", None, 1]),
               "payment_status": rng.choice(["paid", "unpaid", "no_payment_required", None]),
               "client_reference_id": rng.choice([order, order, "OTHER", None, 3])}
    if rng.random() < 0.1:
        session[rng.choice(NAMES)] = random_value(rng)
    return session if rng.random() < 0.95 else random_value(rng)


def random_page(rng, order):
    if rng.random() < 0.1:
        return random_value(rng)
    page = {"object": "list", "data": [random_session(rng, order)
                                       for _ in range(rng.randrange(4))],
            "has_more": rng.random() < 0.3}
    if rng.random() < 0.1:
        page[rng.choice(["data", "has_more"])] = random_value(rng)
    return page


class FakeStripe:
    """Answers every request with what the test hands it; a refusal now and then."""

    def __init__(self, rng, reply):
        self.rng = rng
        self.reply = reply

    def get(self, path, params=()):
        return self.answer()

    def post(self, path, params=()):
        return self.answer()

    def answer(self):
        if self.rng.random() < 0.05:
            raise stripe.Refusal("refused", self.rng.choice([400, 404, 500]))
        reply = self.reply()
        if not isinstance(reply, dict):
            raise stripe.Failure("not a JSON object")  # what parse_object makes of it
        return reply


class OutsideInputFuzzTest(unittest.TestCase):
    def setUp(self):
        self.rng = random.Random(2027)
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.state_file = stripe.StateFile(os.path.join(folder.name, "stripe.json"))

    def test_replies_are_json_objects_or_a_failure(self):
        for _ in range(ROUNDS):
            data = json.dumps(random_value(self.rng)).encode()
            if self.rng.random() < 0.3:
                data = data[:self.rng.randrange(len(data) + 1)]
            if self.rng.random() < 0.1:
                data = bytes(self.rng.randrange(256) for _ in range(self.rng.randrange(20)))
            try:
                self.assertIsInstance(stripe.parse_object(data, "GET /x"), dict)
            except stripe.Failure:
                pass
            message = stripe.error_message(self.rng.choice([400, 500]), data, "GET /x")
            self.assertTrue(message.startswith("Stripe refused GET /x (HTTP "))

    def test_the_order_state_is_one_of_four_whatever_the_sessions_say(self):
        for _ in range(ROUNDS):
            fake = FakeStripe(self.rng, lambda: random_page(self.rng, "ORDER-1"))
            try:
                state = stripe.order_state(fake, self.state_file, "ORDER-1.plink_1.1000", 2000)
            except stripe.Failure:
                continue
            self.assertIn(state, STATES)

    def test_a_paid_session_of_the_order_is_found_among_anything_else(self):
        for _ in range(ROUNDS // 3):
            sessions = [random_session(self.rng, "ORDER-1") for _ in range(self.rng.randrange(5))]
            sessions.insert(self.rng.randrange(len(sessions) + 1),
                            {"id": "cs_9", "status": "complete", "payment_status": "paid",
                             "client_reference_id": "ORDER-1"})
            sessions = [s for s in sessions if isinstance(s, dict)]
            page = {"data": sessions, "has_more": False}
            fake = FakeStripe(random.Random(0), lambda: page)  # seed 0: no refusal first
            self.assertEqual(
                stripe.order_state(fake, self.state_file, "ORDER-1.plink_1.1000", 2000), "paid")

    def test_a_link_is_only_taken_when_stripe_gives_a_short_https_one(self):
        for _ in range(ROUNDS):
            reply = random_value(self.rng)
            if isinstance(reply, dict) and self.rng.random() < 0.5:
                reply["id"] = self.rng.choice(["plink_1", "price_1", "x y", ""])
                reply["url"] = self.rng.choice(["https://buy.stripe.com/t", "http://x", 5,
                                                "https://" + "x" * 600, "https://a b"])
            fake = FakeStripe(self.rng, lambda: reply)
            wanted = {"amount": 1500, "currency": "usd", "description": "Gold"}
            try:
                link = stripe.new_link(fake, "A", wanted)
            except stripe.Failure:
                continue
            self.assertRegex(link["url"], r"\Ahttps://[!-~]{1,504}\Z")
            self.assertTrue(stripe.has_host(link["url"]), link["url"])
            self.assertRegex(link["link"], r"\A\w+\Z")

    def test_references_are_taken_only_as_start_makes_them(self):
        pieces = ["ORDER-1", "plink_1", "1000", ".", "..", "", " ", "/", "é", "x" * 70, "\n"]
        for _ in range(ROUNDS):
            text = "".join(self.rng.choice(pieces) for _ in range(self.rng.randrange(7)))
            try:
                order, link, made = stripe.parse_reference(text)
            except stripe.Failure:
                continue
            self.assertEqual(f"{order}.{link}.{stripe.stamp(made)}", text)
            self.assertRegex(text, r"\A[!-~]{1,64}\Z")

    def test_templates_make_a_bounded_printable_link_or_a_failure(self):
        pieces = ["https://", "http://", "pay.example/", "{order}", "{description}", "{amount}",
                  "{{", "}}", "{", "}", "{nope}", "?a=", "&", "%", " ", "é", "x" * 100]
        for _ in range(ROUNDS):
            template = "".join(self.rng.choice(pieces) for _ in range(self.rng.randrange(8)))
            values = {name: random_text(self.rng) for name in manual.PLACEHOLDERS}
            try:
                link = manual.link_from(template, values.__getitem__)
            except manual.Failure:
                continue
            self.assertRegex(link, r"\Ahttps?://[!-~]+\Z")
            self.assertTrue(manual.has_host(link), link)
            self.assertLessEqual(len(link), 512)

    def test_no_failure_message_shows_the_key(self):
        key = "sk_live_" + "A1b2" * 6
        stripe.key_masks[key] = key[:3] + "..."
        self.addCleanup(stripe.key_masks.pop, key)
        for _ in range(ROUNDS // 3):
            message = random_text(self.rng) + key + random_text(self.rng)
            with redirect_stderr(io.StringIO()) as err:
                self.assertEqual(stripe.fail(message), 1)
            self.assertNotIn(key, err.getvalue())
            self.assertRegex(err.getvalue(), r"\Astripe: [ -~]*\n\Z")


if __name__ == "__main__":
    unittest.main()
