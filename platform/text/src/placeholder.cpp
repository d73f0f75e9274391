// Replaced by the text conversion layer.
