/* placeholder so that empty libraries configure; removed once sources land */
