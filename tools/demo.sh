#!/bin/sh
echo "The demo (a driver polling a simulated printer) is not built yet."
