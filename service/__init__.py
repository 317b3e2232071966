"""The Tovimere Lite account service: the API, the pages, the file host and the
download area, with an admin command line and optional test hooks."""
