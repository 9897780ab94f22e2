"""What tessary-convert --list --format=json prints, read back: one object a line, each held
against the schema in the repository (cli/listing.schema.json), which the package installs for
pipelines to check against."""
import json
import os

import jsonschema

SCHEMA_PATH = os.path.join(os.path.dirname(__file__), "..", "..", "cli", "listing.schema.json")
with open(SCHEMA_PATH, encoding="utf-8") as schema_file:
    SCHEMA = json.load(schema_file)
VALIDATOR = jsonschema.Draft202012Validator(SCHEMA)


def listings(stdout):
    """Every record of a JSON listing (bytes or text), each checked against the schema."""
    text = stdout.decode("utf-8", "surrogateescape") if isinstance(stdout, bytes) else stdout
    records = [json.loads(line) for line in text.splitlines()]
    for record in records:
        VALIDATOR.validate(record)
    return records


def listing(stdout):
    """The one record of a JSON listing of one input."""
    (record,) = listings(stdout)
    return record
