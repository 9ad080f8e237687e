AUTHOR = "Jo Doe"
SITENAME = "Jo's kitchen"
SITEURL = ""
PATH = "content"
TIMEZONE = "Europe/Paris"
DEFAULT_LANG = "en"

# Feeds, with absolute links in them as a feed reader needs.
FEED_DOMAIN = "https://example.org"
FEED_ALL_ATOM = "feeds/all.atom.xml"
FEED_ALL_RSS = "feeds/all.rss.xml"
CATEGORY_FEED_ATOM = "feeds/{slug}.atom.xml"
TRANSLATION_FEED_ATOM = None
AUTHOR_FEED_ATOM = None
AUTHOR_FEED_RSS = None

SOCIAL = (
    ("email", "mailto:hello@example.org?subject=Recipes"),
    ("mastodon", "https://example.org/@jo"),
)

DEFAULT_PAGINATION = 10
RELATIVE_URLS = True

# The simple theme, its footer with the SOCIAL links (templates/base.html).
THEME_TEMPLATES_OVERRIDES = ["templates"]
