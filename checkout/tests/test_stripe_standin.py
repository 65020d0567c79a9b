"""The Stripe stand-in keeps to the API's documented manners, so that a program passing against it
does not merely pass against a lenient server."""

import base64
import unittest

from support import STANDIN_KEY, StandIn


class StandInTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.standin = StandIn().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.standin.__exit__(None, None, None)

    def setUp(self):
        self.standin.control("reset")

    def link(self):
        _, price = self.standin.api("POST", "/v1/prices", {
            "currency": "usd", "unit_amount": "1500", "product_data[name]": "Gold"})
        _, link = self.standin.api("POST", "/v1/payment_links", {
            "line_items[0][price]": price["id"], "line_items[0][quantity]": "1"})
        return link

    def test_requests_without_the_key_are_refused_in_stripes_error_shape(self):
        basic = base64.b64encode(f"{STANDIN_KEY}:".encode()).decode()
        cases = [(None, 401), ("Bearer sk_test_other", 401), ("Bearer ", 401),
                 (STANDIN_KEY, 401), ("Bearer " + STANDIN_KEY, 200), ("Basic " + basic, 200)]
        for authorization, status in cases:
            with self.subTest(authorization=authorization):
                got, reply = self.standin.api("GET", "/v1/checkout/sessions",
                                              authorization=authorization)
                self.assertEqual(got, status)
                if status != 200:
                    self.assertEqual(reply["error"]["type"], "invalid_request_error")
                    self.assertNotIn("sk_test_other", reply["error"]["message"])

    def test_bodies_are_form_encoded_and_unknown_parameters_refused(self):
        cases = [
            ("/v1/prices", {"currency": "usd", "unit_amount": "1"}, None, 400, "product"),
            ("/v1/prices", {"currency": "USD", "unit_amount": "1", "product": "p"}, None, 400,
             "currency"),
            ("/v1/prices", {"currency": "usd", "unit_amount": "1", "product": "p", "colour": "x"},
             None, 400, "colour"),
            ("/v1/prices", {"currency": "usd", "unit_amount": "1", "product": "p"},
             "application/json", 400, None),
            ("/v1/payment_links", {"line_items[0][price]": "price_nope",
                                   "line_items[0][quantity]": "1"}, None, 404,
             "line_items[0][price]"),
        ]
        for path, params, content_type, status, param in cases:
            with self.subTest(path=path, params=params):
                got, reply = self.standin.api("POST", path, params, content_type=content_type)
                self.assertEqual(got, status)
                self.assertEqual(reply["error"].get("param"), param)

    def test_sessions_are_listed_newest_first_a_page_at_a_time(self):
        link = self.link()
        opened = [self.standin.control("open", payment_link=link["id"],
                                       client_reference_id=f"ORDER-{n}")["data"][0]["id"]
                  for n in range(5)]
        seen, after = [], None
        while True:
            params = {"payment_link": link["id"], "limit": "2"}
            if after:
                params["starting_after"] = after
            status, page = self.standin.api("GET", "/v1/checkout/sessions", params)
            self.assertEqual(status, 200)
            seen += [s["id"] for s in page["data"]]
            if not page["has_more"]:
                break
            after = page["data"][-1]["id"]
        self.assertEqual(seen, opened[::-1])

    def test_a_reference_stripe_would_drop_is_dropped(self):
        link = self.link()
        for reference, kept in (("K7QXM-2PA9F", "K7QXM-2PA9F"), ("K7QXM.2PA9F", None),
                                ("x" * 201, None)):
            with self.subTest(reference=reference):
                (session,) = self.standin.control(
                    "open", url=f"{link['url']}?client_reference_id={reference}")["data"]
                self.assertEqual(session["client_reference_id"], kept)


if __name__ == "__main__":
    unittest.main()
